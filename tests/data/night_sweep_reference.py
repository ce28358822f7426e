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

Run: /usr/bin/python3 tests/data/night_sweep_reference.py > tests/data/night_sweep.txt
"""

import calendar
import math

import ephem

import night_reference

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
        found.append(e)
        t = ephem.Date(e + ephem.minute)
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


if __name__ == "__main__":
    print("# tests/data/night_sweep_reference.py, PyEphem %s" % ephem.__version__)
    for lat in LATITUDES:
        doy = 1
        while doy <= (366 if calendar.isleap(YEAR) else 365):
            d = ephem.Date(ephem.Date((YEAR, 1, 1)) + (doy - 1))
            y, m, dd = d.triple()
            window(y, m, int(dd), lat, LONGITUDE)
            doy += 7
