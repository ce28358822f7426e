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
