#!/usr/bin/python3
"""Reference values of the observing-night tests, from PyEphem 4.1.4.

Observer without refraction (pressure 0) at sea level.  The Sun's rising and
setting: its centre at -0.8308 degrees (the -0.0145 rad of the engine), dusk
and dawn: its centre at the altitude limit; the Moon's rising and setting:
its upper limb at -0:34 (PyEphem's default limb with that horizon); transit
altitude from the Moon's apparent topocentric position at its transit; phase
as the illuminated fraction, negative while the Moon wanes.  Times are UT,
the events nearest the middle of the window; printed with seconds.

The closest approach of the Moon to a fixed camera's field: the field's
centre at the reference instant is the Moon's geocentric position then
(g_ra, g_dec of the equinox of date); its right ascension at the window's
middle follows from the sidereal rate, and from there turns once per solar
day, as the engine's model has it.  See approach() for the estimate.

Run: /usr/bin/python3 tests/data/night_reference.py
"""

import math

import ephem

SIDEREAL_RATE = 1.0027378030920162


def site(lat, lon, date, horizon="0"):
    o = ephem.Observer()
    o.lat, o.lon, o.pressure, o.elevation = str(lat), str(lon), 0.0, 0.0
    o.date = date
    o.horizon = horizon
    return o


def nearest(events, mid):
    return min(events, key=lambda t: abs(t - mid))


def around(function, mid):
    """Events of one kind from a day before to a day after the middle."""
    found = []
    o_date = ephem.Date(mid - 1.5)
    while True:
        try:
            t = function(o_date)
        except (ephem.AlwaysUpError, ephem.NeverUpError):
            return None
        if t > mid + 1.5:
            break
        found.append(t)
        o_date = ephem.Date(t + ephem.minute)
    return nearest(found, mid) if found else None


def show(label, t):
    print("  %-14s %s" % (label, ephem.Date(t) if t is not None else "none"))


def night(lat, lon, date, hours, limit=-12):
    start = ephem.Date(date)
    mid = ephem.Date(start + hours / 48.0)
    print("%s %s, %s for %g h" % (lat, lon, date, hours))
    moon = ephem.Moon()
    sun = ephem.Sun()
    o = site(lat, lon, mid, "-0:34")
    show("moon rise", around(lambda d: site(lat, lon, d, "-0:34").next_rising(moon), mid))
    show("moon set", around(lambda d: site(lat, lon, d, "-0:34").next_setting(moon), mid))
    transit = around(lambda d: site(lat, lon, d).next_transit(moon), mid)
    if transit is not None:
        o.date = transit
        moon.compute(o)
        # Topocentric altitude, and the geocentric one 90 + dec - latitude.
        geocentric = 90.0 + math.degrees(moon.g_dec) - lat
        if geocentric > 90.0:
            geocentric = 180.0 - geocentric
        print("  %-14s %s at %.2f (geocentric %.2f)" % ("moon transit", ephem.Date(transit),
                                                       math.degrees(moon.alt), geocentric))
    o.date = mid
    moon.compute(o)
    sun.compute(o)
    elongation = (ephem.Ecliptic(moon).lon - ephem.Ecliptic(sun).lon) % (2 * math.pi)
    print("  %-14s %+.4f" % ("moon phase", (1 if elongation < math.pi else -1) * moon.moon_phase))
    for label, horizon in (("sun", "-0.8308"), ("limit", str(limit))):
        rise = around(lambda d: site(lat, lon, d, horizon).next_rising(sun, use_center=True), mid)
        sset = around(lambda d: site(lat, lon, d, horizon).next_setting(sun, use_center=True), mid)
        show(label + " set", sset)
        show(label + " rise", rise)


def approach(lat, lon, date, hours, reference):
    """The engine's approach: the instant at which the centre's right
    ascension meets the Moon's, estimated twice (from the Moon at its transit,
    then from the Moon at the first estimate) without further iteration, and
    the distance there, or at the nearer end of the span in which the Moon is
    up when the estimate falls outside it.  Also the true closest approach,
    searched every 10 seconds over the spans in which the Moon is up."""
    start = ephem.Date(date)
    end = ephem.Date(start + hours / 24.0)
    mid = ephem.Date(start + hours / 48.0)
    moon = ephem.Moon()
    moon.compute(ephem.Date(reference))
    centre_dec = moon.g_dec
    centre_mid = (moon.g_ra + (mid - ephem.Date(reference)) * SIDEREAL_RATE * 2 * math.pi) % (2 * math.pi)

    def centre(t):
        return centre_mid + (t - mid) * 2 * math.pi

    def distance(t):
        moon.compute(ephem.Date(t))
        return math.degrees(ephem.separation((moon.g_ra, moon.g_dec), (centre(t), centre_dec)))

    def up(t):
        o = site(lat, lon, t, "-0:34")
        moon.compute(o)
        return moon.alt + moon.radius > math.radians(-34.0 / 60.0)

    def day_fraction(angle):
        return angle / (2 * math.pi)

    transit = around(lambda d: site(lat, lon, d).next_transit(moon), mid)
    moon.compute(ephem.Date(transit))
    first = day_fraction(moon.g_ra - centre_mid)
    first += 1.0 if first < -0.5 else (-1.0 if first > 0.5 else 0.0)
    moon.compute(ephem.Date(mid + first))
    second = day_fraction(moon.g_ra - centre_mid)
    if first - second > 0.5:
        second += 1.0
    if first - second < -0.5:
        second -= 1.0
    estimate = mid + second
    print("%s %s, %s for %g h, field on the Moon of %s: centre at the middle %.6f h, %.6f deg" % (
        lat, lon, date, hours, reference, math.degrees(centre_mid) / 15.0, math.degrees(centre_dec)))
    print("  estimate %s, distance there %.4f deg, Moon up there: %s" % (
        ephem.Date(estimate), distance(estimate), up(estimate)))
    best = None
    t = start
    while t <= end:
        if up(t):
            d = distance(t)
            if best is None or d < best[1]:
                best = (t, d)
        t = ephem.Date(t + 10 * ephem.second)
    print("  true closest %.4f deg at %s" % (best[1], ephem.Date(best[0])))


def solar_altitude_at_start(lat, lon, date):
    """The Sun's altitude at the start of the window as the engine takes it:
    the Sun's position at 0h UT of the date, seen at the start."""
    start = ephem.Date(date)
    midnight = ephem.Date(math.floor(start - 0.5) + 0.5)
    sun = ephem.Sun()
    sun.compute(midnight, epoch=midnight)
    fixed = ephem.FixedBody()
    fixed._ra, fixed._dec, fixed._epoch = sun.ra, sun.dec, midnight
    fixed.compute(site(lat, lon, start))
    sun.compute(site(lat, lon, start))
    print("%s %s, %s: the 0h Sun at %.2f deg (the Sun itself at %.2f)" % (
        lat, lon, date, math.degrees(fixed.alt), math.degrees(sun.alt)))


def lowest_sun(lat, lon, date):
    """The Sun's lowest and highest altitudes in the 24 hours from `date`."""
    sun = ephem.Sun()
    t = ephem.Date(date)
    low, high = 90.0, -90.0
    for k in range(24 * 60):
        sun.compute(site(lat, lon, ephem.Date(t + k * ephem.minute)))
        low = min(low, math.degrees(sun.alt))
        high = max(high, math.degrees(sun.alt))
    print("%s %s, 24 h from %s: the Sun's lowest altitude %.2f deg, highest %.2f deg" % (lat, lon, date, low, high))


class SunAltitude:
    """The Sun's altitude at a site, degrees, with one observer reused."""

    def __init__(self, lat, lon):
        self.observer = site(lat, lon, ephem.now())
        self.sun = ephem.Sun()

    def __call__(self, t):
        self.observer.date = t
        self.sun.compute(self.observer)
        return math.degrees(self.sun.alt)


def bisect(height, h0, a, b):
    """The crossing of h0 between a and b (on either side of it)."""
    below_a = height(a) < h0
    for _ in range(40):
        m = (a + b) / 2.0
        if (height(m) < h0) == below_a:
            a = m
        else:
            b = m
    return (a + b) / 2.0


class MoonLimb:
    """The Moon's upper limb at a site, topocentric, degrees, with one
    observer reused."""

    def __init__(self, lat, lon):
        self.observer = site(lat, lon, ephem.now())
        self.moon = ephem.Moon()

    def __call__(self, t):
        self.observer.date = t
        self.moon.compute(self.observer)
        return math.degrees(self.moon.alt + self.moon.radius)


def scan(height, h0, first, last, step=5 * ephem.minute):
    """Every crossing of h0 by `height` within [first, last], as (time,
    rising): sign changes between samples `step` apart, and around each
    sampled extreme on the near side of h0 whose parabola comes within 0.05
    degrees of it, sign changes between samples 10 seconds apart.  (PyEphem's
    own rising and setting can hang where the Moon grazes the horizon.)"""
    n = int(math.ceil((last - first) / step))
    ts = [first + (last - first) * k / n for k in range(n + 1)]
    hs = [height(t) - h0 for t in ts]
    found = []

    def add(a, b, ha, hb):
        if (ha < 0) != (hb < 0):
            found.append((bisect(lambda t: height(t) - h0, 0.0, a, b), ha < 0))

    for k in range(n):
        add(ts[k], ts[k + 1], hs[k], hs[k + 1])
    for k in range(1, n):
        lowest_here = hs[k] < hs[k - 1] and hs[k] <= hs[k + 1] and hs[k] >= 0
        highest_here = hs[k] > hs[k - 1] and hs[k] >= hs[k + 1] and hs[k] < 0
        if not (lowest_here or highest_here):
            continue
        curvature = hs[k - 1] - 2 * hs[k] + hs[k + 1]
        vertex = hs[k] - (hs[k + 1] - hs[k - 1]) ** 2 / (8 * curvature) if curvature else hs[k]
        if abs(vertex) > 0.05 and (vertex < 0) == (hs[k] < 0):
            continue
        fine = int(round(2 * step / (10 * ephem.second)))
        fts = [ts[k - 1] + 2 * step * j / fine for j in range(fine + 1)]
        fhs = [height(t) - h0 for t in fts]
        for j in range(fine):
            add(fts[j], fts[j + 1], fhs[j], fhs[j + 1])
    found = sorted(set(found))
    return found


def crossings(lat, lon, date, hours, limit):
    """Every crossing from 1.5 days before the window to 1.5 days after it:
    the Moon's upper limb at -0:34, the Sun's centre at -0.8308 degrees and
    at the limit, found on the altitudes themselves (scan())."""
    start = ephem.Date(date)
    first, last = start - 1.5, start + hours / 24.0 + 1.5
    print("%s %s, %s for %g h, limit %d: crossings" % (lat, lon, date, hours, limit))
    for label, height, h0 in (("moon", MoonLimb(lat, lon), -34.0 / 60.0), ("sun", SunAltitude(lat, lon), -0.8308),
                              ("limit", SunAltitude(lat, lon), float(limit))):
        for t, rising in scan(height, h0, first, last):
            print("  %-6s %-4s %s" % (label, "up" if rising else "down", ephem.Date(t)))


def span_around(downs, ups, p, below):
    """The span below an altitude around p, from the body's settings (downs)
    and risings (ups) in order of time: the span that holds p when the body
    is below the altitude there (below), else the nearer of the spans that
    end before p and begin after it (the later at equal distances).  An end
    is None where the lists hold none."""
    last_down = [t for t in downs if t <= p]
    next_up = [t for t in ups if t >= p]
    if below:
        return (last_down[-1] if last_down else None, next_up[0] if next_up else None)
    last_up = [t for t in ups if t <= p]
    next_down = [t for t in downs if t >= p]
    if not last_up and not next_down:
        return (None, None)
    if not last_up or (next_down and next_down[0] - p <= p - last_up[-1]):
        after = [t for t in ups if t >= next_down[0]]
        return (next_down[0], after[0] if after else None)
    before = [t for t in downs if t <= last_up[-1]]
    return (before[-1] if before else None, last_up[-1])


def long_night(lat, lon, date, hours, limit, reach=75.0):
    """The Sun's events of a window whose spans may run for weeks, as at the
    ends of a polar night: every crossing from `reach` days before the window
    to `reach` days after it (scan()), and of them dusk and dawn, the ends of
    the span below the limit that holds the middle (or the nearest one),
    sun set and sun rise, the ends of the span below the horizon around
    that, and the Sun's first sinking to the limit after the start; also
    the Moon's rising and setting nearest the middle within 30 days."""
    start = ephem.Date(date)
    end = ephem.Date(start + hours / 24.0)
    mid = ephem.Date((start + end) / 2.0)
    moon, sun = MoonLimb(lat, lon), SunAltitude(lat, lon)
    print("%s %s, %s for %g h, limit %d: the spans around the middle, %s" % (lat, lon, date, hours, limit, mid))
    lunar = scan(moon, -34.0 / 60.0, mid - 30.0, mid + 30.0)
    for label, rising in (("moon rise", True), ("moon set", False)):
        events = [t for t, up in lunar if up == rising]
        show(label, nearest(events, mid) if events else None)
    dark = scan(sun, float(limit), start - reach, end + reach)
    downs, ups = [t for t, up in dark if not up], [t for t, up in dark if up]
    dusk, dawn = span_around(downs, ups, mid, sun(mid) < limit)
    show("dusk", dusk)
    show("dawn", dawn)
    around = mid
    if dusk is not None:
        around = max(around, dusk)
    if dawn is not None:
        around = min(around, dawn)
    horizon = scan(sun, -0.8308, start - reach, end + reach)
    sunset, sunrise = span_around([t for t, up in horizon if not up], [t for t, up in horizon if up], around,
                                  sun(around) < -0.8308)
    show("sun set", sunset)
    show("sun rise", sunrise)
    descents = [t for t in downs if t >= start]
    show("first descent", descents[0] if descents else None)


def pass_transit(lat, lon, date, hours):
    """The Moon's rising and setting nearest the middle of the window (within
    a day and a half, on its upper limb: scan()) and the transit of the
    pass they describe: between them when it rises first; when it sets
    first, the nearer to the middle of the transit nearest the middle within
    the pass that ends at the setting and that within the pass that begins
    at the rising.  Its geocentric altitude 90 + dec - latitude, folded at
    90, as the engine gives it, and the topocentric one."""
    start = ephem.Date(date)
    mid = ephem.Date(start + hours / 48.0)
    limb = MoonLimb(lat, lon)
    found = scan(limb, -34.0 / 60.0, mid - 5.0, mid + 5.0)
    ups, downs = [t for t, up in found if up], [t for t, up in found if not up]
    rise = nearest([t for t in ups if abs(t - mid) <= 1.5], mid)
    sset = nearest([t for t in downs if abs(t - mid) <= 1.5], mid)
    moon = ephem.Moon()
    transits = []
    t = ephem.Date(mid - 5.0)
    while True:
        t = site(lat, lon, t).next_transit(moon)
        if t > mid + 5.0:
            break
        transits.append(t)
        t = ephem.Date(t + ephem.minute)

    def in_pass(first, last):
        inside = [t for t in transits if first <= t <= last]
        return nearest(inside, mid) if inside else None

    if rise < sset:
        transit = in_pass(rise, sset)
    else:
        before = in_pass(max([t for t in ups if t < sset], default=mid - 5.0), sset)
        after = in_pass(rise, min([t for t in downs if t > rise], default=mid + 5.0))
        transit = before if after is None or (before is not None and abs(mid - before) <= abs(mid - after)) else after
    o = site(lat, lon, transit)
    moon.compute(o)
    geocentric = 90.0 + math.degrees(moon.g_dec) - lat
    if geocentric > 90.0:
        geocentric = 180.0 - geocentric
    print("%s %s, %s for %g h: the Moon rises %s, sets %s, the pass's transit %s at %.2f (topocentric %.2f)" % (
        lat, lon, date, hours, ephem.Date(rise), ephem.Date(sset), ephem.Date(transit), geocentric,
        math.degrees(moon.alt)))


def altitude_at(lat, lon, date):
    """The Moon's upper limb and the Sun's centre at `date`, degrees."""
    print("%s %s, %s: the Moon's upper limb at %.2f deg, the Sun at %.2f deg" % (
        lat, lon, date, MoonLimb(lat, lon)(ephem.Date(date)), SunAltitude(lat, lon)(ephem.Date(date))))


def solar_start(lat, lon, date, hours, limit):
    """Solar mode: the Sun's altitude at the start of the window itself, the
    last crossing of the limit before the start and the first sinking to it
    at or after the start (scan(), within 1.5 days)."""
    start = ephem.Date(date)
    sun = SunAltitude(lat, lon)
    found = scan(sun, float(limit), start - 1.5, start + 1.5)
    before = [(t, up) for t, up in found if t <= start]
    after = [t for t, up in found if t >= start and not up]
    print("%s %s, %s for %g h, limit %d: the Sun at %.4f deg at the start; last crossing %s %s; "
          "first descent %s" % (lat, lon, date, hours, limit, sun(start),
                                ephem.Date(before[-1][0]) if before else "none",
                                ("up" if before[-1][1] else "down") if before else "",
                                ephem.Date(after[0]) if after else "none"))


if __name__ == "__main__":
    night(50, 10, "2021/8/12 20:00", 7)
    night(50, 10, "2021/12/13 17:00", 13)
    night(-33.9, 151.2, "2021/5/5 09:00", 10)
    night(70, 10, "2021/6/21 20:00", 7)
    night(60, 10, "2021/6/21 20:00", 7)
    approach(50, 10, "2021/8/12 20:00", 7, "2021/8/12 20:20")
    approach(50, 10, "2021/4/13 16:00", 14, "2021/4/14 05:50")
    solar_altitude_at_start(50, 10, "2021/8/12 16:00")
    for day in ("2021/5/10 12:00", "2021/5/11 12:00", "2021/5/12 12:00"):
        lowest_sun(60, 10, day)
    night(50, 10, "2021/8/31 22:00", 6)
    night(50, 14.4, "2021/1/2 20:00", 8)
    night(31.78, -96.51, "2021/3/11 22:30", 3)
    night(69.65, 18.95, "2021/11/26 20:00", 8)
    lowest_sun(69.65, 18.95, "2021/11/26 00:00")
    lowest_sun(69.65, 18.95, "2021/11/27 00:00")
    # The windows of the high-latitude tests.
    crossings(63.68, -57.59, "2002/4/9 01:15", 4, -12)
    crossings(66.0, 20.0, "2023/6/21 18:00", 8, -6)
    altitude_at(66.0, 20.0, "2023/6/22 02:00")
    crossings(64.85, -53.24, "2006/3/10 03:30", 10, -12)
    crossings(64.0, 10.0, "2021/12/21 20:00", 7, -12)
    crossings(-63.05, 11.46, "2017/2/25 20:45", 14, -18)
    altitude_at(-63.05, 11.46, "2017/2/25 23:27")
    crossings(69.65, 18.95, "2021/12/10 02:00", 11.5, -6)
    crossings(60.0, 10.0, "2021/5/10 20:00", 7, -12)
    crossings(60.0, 10.0, "2021/5/11 12:00", 7, -12)
    # The transit of the pass that the Moon's rising and setting describe.
    pass_transit(-70.0, -60.0, "2025/6/21 20:00", 12)
    night(-70.0, -60.0, "2025/6/21 20:00", 12)
    # Polar nights whose spans begin weeks before the window's month, and
    # one whose sun rise lies weeks after it.
    long_night(69.65, 18.96, "2026/1/15 07:00", 4, -12)
    long_night(-70.0, -60.0, "2025/7/19 12:00", 5, -12)
    long_night(72.0, 25.0, "2025/1/16 06:00", 4.5, -3)
    long_night(70.0, 20.0, "2025/11/24 08:00", 6, -12)
    long_night(-67.815, 121.937, "2022/8/8 04:30", 9, -12, reach=3.0)
    # The polar night's last sun set and its first sun rise around local
    # noon (69.251 S 19.850 W: local noon about 13:19 UT).
    long_night(-69.251, -19.850, "2027/5/28 12:00", 3, -18)
    long_night(-69.251, -19.850, "2027/7/15 07:04:45.048", 7.4675, -18)
    # The last sun set before the polar night, and its sun rise on a month's
    # last day.
    long_night(73.4, 20.0, "2025/11/10 08:00", 6, -12, reach=90.0)
    # Dusk and dawn of the span that holds the window's middle, not its
    # start (2023-04, day 6.216945 to 6.264597).
    crossings(49.066, 99.781, "2023/4/6 05:12:24.048", 1.1436, -6)
    # Solar mode: the Sun's first sinking to the limit after a morning
    # start; at 60 N 10 E the last night below -18 degrees before summer.
    long_night(58.0, 10.0, "2025/4/26 06:00", 1, -18, reach=3.0)
    long_night(60.0, 10.0, "2025/4/21 06:00", 1, -18, reach=125.0)
    # Solar mode decides from the Sun at the start: the windows that the
    # Sun of 0h turned to the start's sidereal time judged wrongly, and the
    # mornings of the first sinking after the start.
    solar_start(-66.2585, 4.8416, "1995/3/10 22:27:36", 7.349, -18)
    solar_start(-75.2789, 124.5503, "2017/2/27 14:57:35", 3.883, -6)
    solar_start(-75.1439, 57.2254, "1985/9/29 19:07:38", 2.94, -12)
    solar_start(72.265, -83.6405, "2028/3/23 23:51:43", 6.416, 0)
    solar_start(61.6178, -109.3953, "2048/2/10 23:33:20", 15.783, 0)
    solar_start(58.0, 10.0, "2025/4/26 06:00", 1, -18)
    solar_start(60.0, 10.0, "2025/4/21 06:00", 1, -18)
    solar_start(50.0, 10.0, "2021/8/12 16:00", 7, -12)
    solar_start(50.0, 10.0, "2021/8/12 21:00", 7, -12)
