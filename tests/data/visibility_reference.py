#!/usr/bin/python3
"""Reference values of the radiant visibility test, from PyEphem 4.1.4.

For a radiant and a period of solar longitude the visibility at a latitude
is the mean, over the instants of the period at which the Sun is more than
10 degrees below the horizon, of the radiant's visibility factor: the sine
of its apparent altitude (after zenith attraction) above 10 degrees, the
curvature form 0.5 (Hm + S cos z + 6371 (1 - sin z)) / S with Hm = 0.48 v + 79
- h/10 and S = sqrt(Hm^2 + 12742 Hm) between 0 and 10 degrees, and 0 below
the horizon.  PyEphem gives the Sun's solar longitude (ecliptic longitude
of the equinox of J2000.0), the Sun's altitude and the radiant's altitude
(a FixedBody of the epoch of date, pressure 0, so without refraction).  The
period is the one the routine steps: its length rounded to whole days of
0.9829 degrees, centred on the middle of the given one.  The observer is at
longitude 0; samples every 2 minutes of the year 2021.

Also the mean over one whole day where the Sun never rises above -10
degrees (the polar night), from the altitude of a radiant as a function of
its hour angle alone.

Run: /usr/bin/python3 tests/data/visibility_reference.py
"""

import math

import ephem

START_YEAR = "2021/1/1"


def solar_longitude(date):
    return math.degrees(ephem.Ecliptic(ephem.Sun(date), epoch="2000").lon)


def instant_of(longitude, after):
    """First instant after `after` at which the Sun reaches `longitude`."""
    t = ephem.Date(after)
    while (longitude - solar_longitude(t)) % 360.0 > 1.0:
        t = ephem.Date(t + 1.0)
    lo, hi = t - 2.0, t + 2.0
    while (longitude - solar_longitude(lo)) % 360.0 > 180.0:
        lo -= 1.0
    for _ in range(60):
        mid = (lo + hi) / 2.0
        if (solar_longitude(mid) - longitude + 180.0) % 360.0 - 180.0 < 0.0:
            lo = mid
        else:
            hi = mid
    return ephem.Date(lo)


def factor(altitude_deg, v):
    k = math.sqrt(v * v - 125.0) / v
    h = math.radians(altitude_deg)
    w = math.pi / 4 - h / 2
    hp = h + w - math.asin(max(-1.0, min(1.0, k * math.sin(w))))
    z = math.pi / 2 - hp
    if hp > math.radians(10.0):
        return math.cos(z)
    if hp > 0.0:
        hm = 0.48 * v + 79.0 - math.degrees(hp) / 10.0
        s = math.sqrt(hm * hm + 12742.0 * hm)
        return 0.5 * (hm + s * math.cos(z) + 6371.0 * (1.0 - math.sin(z))) / s
    return 0.0


def visibility(lon_from, lon_to, ra, dec, v, latitudes):
    if lon_to < lon_from:
        lon_to += 360.0
    r = max(math.floor((lon_to - lon_from) * 1.0173974972021569 + 0.5) * 0.9829, 0.9829)
    c = (lon_from + lon_to) / 2.0
    t0 = instant_of((c - r / 2.0) % 360.0, START_YEAR)
    t1 = instant_of((c + r / 2.0) % 360.0, t0)
    result = {}
    for lat in latitudes:
        site = ephem.Observer()
        site.lat, site.lon, site.pressure, site.elevation = str(lat), "0", 0.0, 0.0
        body = ephem.FixedBody()
        body._ra, body._dec = math.radians(ra), math.radians(dec)
        sun = ephem.Sun()
        total, count = 0.0, 0
        t = t0
        while t <= t1:
            site.date = t
            body._epoch = t
            sun.compute(site)
            if math.degrees(sun.alt) < -10.0:
                body.compute(site)
                total += factor(math.degrees(body.alt), v)
                count += 1
            t = ephem.Date(t + 2.0 * ephem.minute)
        result[lat] = total / count if count else 0.0
    return result


def daily_mean_in_polar_night(lat, dec, v, samples=200000):
    """Mean visibility factor over one whole turn of the sky, for a latitude
    where the Sun stays below -10 degrees all day (every instant counts) and
    a radiant that stays above 10 degrees: sin h = sin(lat) sin(dec) +
    cos(lat) cos(dec) cos(H), averaged over the hour angle H."""
    phi, d = math.radians(lat), math.radians(dec)
    total = 0.0
    for i in range(samples):
        hour_angle = 2.0 * math.pi * i / samples
        h = math.asin(math.sin(phi) * math.sin(d) + math.cos(phi) * math.cos(d) * math.cos(hour_angle))
        total += factor(math.degrees(h), v)
    return total / samples


if __name__ == "__main__":
    for lat in (78, 80, 85):
        print("radiant at Dec 30, 60 km/s, one whole day at latitude %+d in polar night: %.5f"
              % (lat, daily_mean_in_polar_night(lat, 30.0, 60.0)))
    for lat, value in visibility(139.0, 141.0, 48.0, 58.0, 60.0, (50, 0, -30)).items():
        print("radiant (48, 58), 60 km/s, solar longitude 139 to 141, latitude %+d: %.4f" % (lat, value))
