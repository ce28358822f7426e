#!/usr/bin/python3
"""Writes tests/data/night_sweep.txt, the PyEphem reference of the weekly
observing-night sweep: one window a week through 2026 (20:00 UT for 8 h, its
middle at 0h UT), at latitudes 0, 30, 55, 64 and 69.65 degrees north and
south, longitude 14.4 degrees east.

Conventions as in night_reference.py (PyEphem 4.1.4, pressure 0, sea level):
the Moon's upper limb at -0:34, the Sun's centre at -0.8308 degrees (rising
and setting) and at -12 degrees (dawn and dusk).

For each window a line
  W year month day latitude longitude
then for each kind of event (moonrise, moonset, sunrise, sunset, dawn,
dusk) one line
  <kind> t1 r1 t2 r2 ...
with every such crossing from 1.5 days before to 2.5 days after 0h UT of
the middle's date: t as a day number of the window's month (the day of the
month plus the fraction of the day, UT) and r the rate of the altitude
there, degrees per minute.  Then one line per body and altitude
  graze <moon|sun|dusk> g
with g the smallest distance, degrees, between that altitude and the body's
altitude at any of its culminations (upper or lower) from 1 day before to 2
days after 0h UT of the middle's date: how nearly the body grazes it.

With the argument "solar" it writes tests/data/night_solar_sweep.txt:
starts a few minutes on either side of the Sun's crossings of an altitude
limit, for the solar mode of the report.  One site a week through 2026 at
each of the latitudes 12.7, 45, 60 north and 35, 66 south (the longitude
moving on with the week), the limit -6, -12, -18 or 0 in turn; from local
mean noon of the week's day, the first crossing of the limit downwards and
the next one upwards (scan()), each taken to the whole second; the starts
lie 10, 5, 3, 2 and 1 minutes before and after it.  One line per start
  S year month day hour minute second limit latitude longitude h reach rate
with the start as UT date and time, h the Sun's altitude at the start
(degrees), reach the Sun's first crossing of the limit downwards at or after
the start within 1.5 days of the crossing (a day number of the start's
month, or nan) and rate the altitude's change there (degrees per minute).

Run: /usr/bin/python3 tests/data/night_sweep_reference.py > tests/data/night_sweep.txt

With the argument "evening" it writes tests/data/night_evening_sweep.txt
instead: evening windows at random sites (latitude -55 to 66 degrees, any
longitude) and dates 2020-2027, starting between 17:00 and 23:00 local mean
time, 3 to 12 hours long, with the altitude limit -6, -12 or -18 degrees.
One line per window
  E year month day hour minute hours limit latitude longitude h below
    down down_rate up up_rate depth margin
with the start as UT date and time, h the Sun's altitude at the middle of
the window minus the limit (degrees), below 1 when the Sun is below the
limit there; down and up (day numbers of the window's month, or nan) the
ends of the span below the limit that holds the middle, or with the Sun
above the limit there the nearer of the spans that end before and begin
after the middle (the later at equal distances), with the rates of the
altitude at both (degrees per minute); depth the Sun's lowest altitude in
that span minus the limit (degrees); margin, for a middle above the limit,
how much farther the other span lies from the middle (days; 9 when the
middle lies in the span).

With the argument "polar" it writes tests/data/night_polar_sweep.txt:
windows at random sites between 55 and 70 degrees north and south and dates
2020-2027, whose middle lies within an hour of local mean midnight, 4 to 14
hours long, limit -6, -12 or -18.  For each window a line
  P year month day hour minute hours limit latitude longitude
then the crossings of each kind in the weekly sweep's form, from 1.5 days
before the start to 1.5 days after the end, found on the altitudes
themselves (night_reference.scan(): PyEphem's own rising and setting can
hang where the Moon grazes the horizon), then per body and altitude
  range <moon|sun|limit> low high graze
with the lowest and the highest altitude of the body above its altitude
(the Moon's upper limb above -0:34, the Sun's centre above -0.8308 degrees
and above the limit) over the window, sampled every 2 minutes with both
ends, in degrees, and how nearly the body grazes that altitude at its
culminations within the stretch of the crossings (degrees).

Run: /usr/bin/python3 tests/data/night_sweep_reference.py evening > tests/data/night_evening_sweep.txt
     /usr/bin/python3 tests/data/night_sweep_reference.py polar > tests/data/night_polar_sweep.txt
     /usr/bin/python3 tests/data/night_sweep_reference.py solar > tests/data/night_solar_sweep.txt
"""

import calendar
import math
import random
import sys

import ephem

import night_reference
from night_reference import MoonLimb, SunAltitude, bisect, scan

YEAR = 2026
LATITUDES = (0.0, 30.0, 55.0, 64.0, 69.65, -30.0, -55.0, -64.0, -69.65)
LONGITUDE = 14.4
MOON_HORIZON = "-0:34"
SUN_HORIZON = -0.8308
DARK = -12.0


# The observer of the night reference: geocentric conventions, no refraction.
observer = night_reference.site


def moon_height(lat, lon, t):
    """The Moon's upper limb, topocentric, degrees."""
    moon = ephem.Moon()
    moon.compute(observer(lat, lon, t))
    return math.degrees(moon.alt + moon.radius)


def sun_height(lat, lon, t):
    sun = ephem.Sun()
    sun.compute(observer(lat, lon, t))
    return math.degrees(sun.alt)


def crossings(find, first, last):
    """Every event that `find(date)` gives after `date`, within [first, last]."""
    found = []
    t = ephem.Date(first)
    while True:
        try:
            e = find(t)
        except (ephem.AlwaysUpError, ephem.NeverUpError, ephem.CircumpolarError):
            # No event of that kind next: step a day on and look again.
            t = ephem.Date(t + 1.0)
            if t > last:
                break
            continue
        if e > last:
            break
        if e >= t:
            found.append(e)
        # On: PyEphem may give a grazing event again, or one just before t.
        t = ephem.Date(max(e, t) + ephem.minute)
    return found


def rate(height, t):
    """Altitude change per minute at t, degrees."""
    return (height(t + ephem.minute) - height(t - ephem.minute)) / 2.0


def culminations(lat, lon, body, first, last):
    found = []
    for method in ("next_transit", "next_antitransit"):
        t = ephem.Date(first)
        while True:
            o = observer(lat, lon, t)
            e = getattr(o, method)(body)
            if e > last:
                break
            found.append(e)
            t = ephem.Date(e + ephem.minute)
    return found


def window(year, month, day, lat, lon):
    month_start = ephem.Date((year, month, 1)) - 1.0  # day number 0.0
    mid = ephem.Date((year, month, day, 20)) + 4 * ephem.hour
    midnight = ephem.Date(math.floor(mid - 0.5) + 0.5)
    first, last = midnight - 1.5, midnight + 2.5
    print("W %d %d %d %g %g" % (year, month, day, lat, lon))
    moon_h = lambda t: moon_height(lat, lon, t)
    sun_h = lambda t: sun_height(lat, lon, t)
    kinds = (
        ("moonrise", lambda t: observer(lat, lon, t, MOON_HORIZON).next_rising(ephem.Moon()), moon_h),
        ("moonset", lambda t: observer(lat, lon, t, MOON_HORIZON).next_setting(ephem.Moon()), moon_h),
        ("sunrise", lambda t: observer(lat, lon, t, str(SUN_HORIZON)).next_rising(ephem.Sun(), use_center=True),
         sun_h),
        ("sunset", lambda t: observer(lat, lon, t, str(SUN_HORIZON)).next_setting(ephem.Sun(), use_center=True),
         sun_h),
        ("dawn", lambda t: observer(lat, lon, t, str(DARK)).next_rising(ephem.Sun(), use_center=True), sun_h),
        ("dusk", lambda t: observer(lat, lon, t, str(DARK)).next_setting(ephem.Sun(), use_center=True), sun_h),
    )
    for name, find, height in kinds:
        events = crossings(find, first, last)
        print(name + "".join(" %.5f %.3f" % (e - month_start, rate(height, e)) for e in events))
    near_first, near_last = midnight - 1.0, midnight + 2.0
    moon_peaks = [moon_h(t) for t in culminations(lat, lon, ephem.Moon(), near_first, near_last)]
    sun_peaks = [sun_h(t) for t in culminations(lat, lon, ephem.Sun(), near_first, near_last)]
    print("graze moon %.4f" % min(abs(h + 34.0 / 60.0) for h in moon_peaks))
    print("graze sun %.4f" % min(abs(h - SUN_HORIZON) for h in sun_peaks))
    print("graze dusk %.4f" % min(abs(h - DARK) for h in sun_peaks))


def walk(height, h0, t, step, days):
    """From t on in steps of `step` days (negative: backwards) until the
    altitude passes to the other side of h0: the crossing, or None within
    `days`."""
    below = height(t) < h0
    u = t
    while abs(u - t) < days:
        v = u + step
        if (height(v) < h0) != below:
            return bisect(height, h0, u, v)
        u = v
    return None


def lowest(height, a, b, step=2 * ephem.minute):
    n = max(1, int(math.ceil((b - a) / step)))
    return min(height(a + (b - a) * k / n) for k in range(n + 1))


def evening_window(rng):
    lat = round(rng.uniform(-55.0, 66.0), 2)
    lon = round(rng.uniform(-180.0, 180.0), 2)
    date = ephem.Date((rng.randint(2020, 2027), 1, 1)) + rng.randint(0, 364)
    local_start = (17.0 + rng.randint(0, 360) / 60.0) / 24.0
    hours = rng.randint(6, 24) / 2.0
    limit = rng.choice((-6, -12, -18))
    # Local mean time is UT plus the longitude; the start is kept to the minute.
    start = ephem.Date(round((date + local_start - lon / 360.0) * 1440.0) / 1440.0)
    y, m, d, hh, mm, _ = start.tuple()
    month_start = ephem.Date((y, m, 1)) - 1.0  # day number 0.0
    mid = start + hours / 48.0
    height = SunAltitude(lat, lon)
    step = 2 * ephem.minute
    h = height(mid) - limit
    margin = 9.0
    if h < 0.0:
        down = walk(height, limit, mid, -step, 3.0)
        up = walk(height, limit, mid, step, 3.0)
    else:
        before = walk(height, limit, mid, -step, 3.0)  # the end of the span before
        after = walk(height, limit, mid, step, 3.0)  # the start of the span after
        if before is None and after is None:
            down = up = None
        elif before is None or (after is not None and after - mid <= mid - before):
            down, up = after, walk(height, limit, after + ephem.second, step, 3.0)
            margin = 9.0 if before is None else (mid - before) - (after - mid)
        else:
            down, up = walk(height, limit, before - ephem.second, -step, 3.0), before
            margin = 9.0 if after is None else (after - mid) - (mid - before)
    depth = lowest(height, down, up) - limit if down is not None and up is not None else 0.0

    def event(t):
        if t is None:
            return "nan 0"
        return "%.6f %.4f" % (t - month_start, (height(t + ephem.minute) - height(t - ephem.minute)) / 2.0)

    print("E %d %d %d %d %d %g %d %g %g %.4f %d %s %s %.4f %.5f" % (
        y, m, d, hh, mm, hours, limit, lat, lon, h, 1 if h < 0.0 else 0, event(down), event(up), depth, margin))


def polar_window(rng):
    lat = round(rng.choice((1, -1)) * rng.uniform(55.0, 70.0), 2)
    lon = round(rng.uniform(-180.0, 180.0), 2)
    date = ephem.Date((rng.randint(2020, 2027), 1, 1)) + rng.randint(0, 364)
    hours = rng.randint(8, 28) / 2.0
    limit = rng.choice((-6, -12, -18))
    local_mid = 1.0 + rng.randint(-60, 60) / 1440.0  # within an hour of midnight
    start = ephem.Date(round((date + local_mid - hours / 48.0 - lon / 360.0) * 1440.0) / 1440.0)
    end = ephem.Date(start + hours / 24.0)
    y, m, d, hh, mm, _ = start.tuple()
    month_start = ephem.Date((y, m, 1)) - 1.0
    first, last = start - 1.5, end + 1.5
    print("P %d %d %d %d %d %g %d %g %g" % (y, m, d, hh, mm, hours, limit, lat, lon))
    moon_h = MoonLimb(lat, lon)
    sun_h = SunAltitude(lat, lon)
    altitudes = (("moon", moon_h, -34.0 / 60.0, "moonrise", "moonset"),
                 ("sun", sun_h, SUN_HORIZON, "sunrise", "sunset"),
                 ("limit", sun_h, float(limit), "dawn", "dusk"))
    ranges = []
    n = int(math.ceil(hours * 30))
    samples = [start + (end - start) * k / n for k in range(n + 1)]
    for name, height, h0, rising, setting in altitudes:
        found = scan(height, h0, first, last)
        for kind, upwards in ((rising, True), (setting, False)):
            print(kind + "".join(" %.6f %.4f" % (t - month_start, rate(height, t))
                                 for t, up in found if up == upwards))
        heights = [height(t) - h0 for t in samples]
        body = ephem.Moon() if name == "moon" else ephem.Sun()
        peaks = [height(t) for t in culminations(lat, lon, body, first, last)]
        graze = min(abs(p - h0) for p in peaks) if peaks else 99.0
        ranges.append("range %s %.4f %.4f %.4f" % (name, min(heights), max(heights), graze))
    for line in ranges:
        print(line)


SOLAR_LATITUDES = (12.7, 45.0, 60.0, -35.0, -66.0)
SOLAR_LIMITS = (-6, -12, -18, 0)
SOLAR_OFFSETS = (-10, -5, -3, -2, -1, 1, 2, 3, 5, 10)  # minutes from the crossing


def solar_starts(week, index, lat):
    lon = -180.0 + (week * 53 + index * 97) % 360
    limit = SOLAR_LIMITS[(week + index) % len(SOLAR_LIMITS)]
    noon = ephem.Date(ephem.Date((YEAR, 1, 1)) + 7 * week + 0.5 - lon / 360.0)
    height = SunAltitude(lat, lon)
    found = scan(height, float(limit), noon - 1.0, noon + 4.0)
    downs = [t for t, up in found if not up]
    first_down = [t for t in downs if t >= noon]
    if not first_down:
        return
    first_up = [t for t, up in found if up and t > first_down[0]]
    for crossing in (first_down[0], first_up[0] if first_up else None):
        if crossing is None or crossing > noon + 2.5:
            continue
        whole = ephem.Date(round(crossing * 86400.0) / 86400.0)
        for offset in SOLAR_OFFSETS:
            start = ephem.Date(whole + offset * ephem.minute)
            y, m, d, hh, mm, ss = start.tuple()
            ss = int(round(ss))
            if ss == 60:  # the tuple's second a hair short of the next minute
                start = ephem.Date(start + 0.01 * ephem.second)
                y, m, d, hh, mm, ss = start.tuple()
                ss = int(round(ss))
            month_start = ephem.Date((y, m, 1)) - 1.0
            later = [t for t in downs if t >= start and t <= crossing + 1.5]
            if later:
                reach = "%.6f %.4f" % (later[0] - month_start, rate(height, later[0]))
            else:
                reach = "nan 0"
            print("S %d %d %d %d %d %d %d %g %g %.4f %s" % (y, m, d, hh, mm, ss, limit, lat, lon, height(start),
                                                         reach))


if __name__ == "__main__":
    mode = sys.argv[1] if len(sys.argv) > 1 else "weekly"
    argument = "" if mode == "weekly" else " " + mode
    print("# tests/data/night_sweep_reference.py%s, PyEphem %s" % (argument, ephem.__version__))
    if mode == "evening":
        rng = random.Random(28)
        for _ in range(300):
            evening_window(rng)
    elif mode == "polar":
        rng = random.Random(2870)
        for _ in range(300):
            polar_window(rng)
    elif mode == "solar":
        for week in range(52):
            for index, lat in enumerate(SOLAR_LATITUDES):
                solar_starts(week, index, lat)
    else:
        for lat in LATITUDES:
            doy = 1
            while doy <= (366 if calendar.isleap(YEAR) else 365):
                d = ephem.Date(ephem.Date((YEAR, 1, 1)) + (doy - 1))
                y, m, dd = d.triple()
                window(y, m, int(dd), lat, LONGITUDE)
                doy += 7
