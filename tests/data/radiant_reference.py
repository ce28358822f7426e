#!/usr/bin/python3
"""Reference values of the shower assignment and radiant probability tests.

Independent of the code under test: the sky geometry comes from python3-erfa
2.0.0.1 (hd2ae, ae2hd, s2c, c2s, sepp, and rz/rx for the turns of the margin
test), the meteor positions from plain vector algebra, and the height model
and zenith attraction from their formulas.  Prints the meteor's end points
(hours, degrees) and the expected results that the tests hold.

Run: /usr/bin/python3 tests/data/radiant_reference.py
"""

import math

import erfa
import numpy as np

EARTH_R = 6371.0


def unit(v):
    return v / np.linalg.norm(v)


def lift(alt, v):
    """Zenith attraction of a true altitude (radians) at v km/s."""
    k = math.sqrt(v * v - 125.0) / v
    w = math.pi / 4 - alt / 2
    return w - math.asin(k * math.sin(w))


def apparent(ra_deg, dec_deg, lst_deg, lat_deg, v):
    """Apparent radiant (RA, Dec, altitude, azimuth; radians) of a true one."""
    phi = math.radians(lat_deg)
    az, el = erfa.hd2ae(math.radians(lst_deg - ra_deg), math.radians(dec_deg), phi)
    hp = el + lift(el, v)
    ha, dec = erfa.ae2hd(az, hp, phi)
    return math.radians(lst_deg) - ha, dec, hp, az


def path_points(radiant, zenith, heading_deg, offset_deg, s1, s2, down=None):
    """End points of a meteor on a great circle `offset_deg` from the radiant
    vector, whose direction of motion near the radiant makes `heading_deg`
    with the direction away from the zenith (positive towards radiant x down),
    at s1 and s2 degrees along the circle from the radiant's foot point."""
    if down is None:
        down = unit(-(zenith - np.dot(zenith, radiant) * radiant))
    side = np.cross(radiant, down)
    psi = math.radians(heading_deg)
    d = math.cos(psi) * down + math.sin(psi) * side
    pole = unit(np.cross(radiant, d))
    off = math.radians(offset_deg)
    pole = unit(math.cos(off) * pole - math.sin(off) * radiant)
    foot = unit(radiant - np.dot(radiant, pole) * pole)
    ahead = np.cross(pole, foot)
    p1 = math.cos(math.radians(s1)) * foot + math.sin(math.radians(s1)) * ahead
    p2 = math.cos(math.radians(s2)) * foot + math.sin(math.radians(s2)) * ahead
    return p1, p2


def hours_degrees(p):
    a, d = erfa.c2s(p)
    return (math.degrees(a) / 15.0) % 24.0, math.degrees(d)


def rounded_vector(p):
    """The point as the track holds it: float hours and degrees."""
    h, d = hours_degrees(p)
    h, d = float(np.float32(h)), float(np.float32(d))
    return erfa.s2c(math.radians(h * 15.0), math.radians(d))


def expected_velocity(v, p1, p2, radiant, zenith, hp, omega, offset_km=0.0):
    """The assignment's height model: the first point at the middle height
    plus 20 km per second of the meteor's duration, seen along the line of
    sight."""
    s = np.dot(p1, zenith)
    length = math.degrees(erfa.sepp(p1, p2))
    h = 0.48 * v + 79.0 + offset_km - math.degrees(hp) / 10.0 + 20.0 * length / omega
    r = math.sqrt(40589640.0 * s * s + 12742.0 * h + h * h) - EARTH_R * s
    return math.degrees(1.0) * v * math.sin(erfa.sepp(p1, radiant)) / r


def frame(p1, p2, x):
    """Latitude and longitude of x in the frame of the circle p1 -> p2."""
    pole = unit(np.cross(p1, p2))
    y = np.cross(pole, p1)
    b = math.asin(np.dot(x, pole))
    l = math.atan2(np.dot(x, y), np.dot(x, p1))
    return b, l


def margin_turns(b, l, length, path_margin, radiant_margin):
    """The two turns of the margin test as rotation matrices: about the axis
    through the circle point at longitude lam by angle g is Rz(lam) then
    Rx(g) (erfa.rx turns y towards z), then back by Rz(-lam)."""
    def turn(b0, l0, lam, g):
        v = np.array([math.cos(b0) * math.cos(l0), math.cos(b0) * math.sin(l0), math.sin(b0)])
        m = erfa.rz(lam, np.identity(3))   # into the axis frame
        v = m @ v
        v = erfa.rx(g, np.identity(3)) @ v
        v = m.T @ v
        return math.asin(v[2]), math.atan2(v[1], v[0])
    p = length / 2
    lam0, lam1 = (math.pi + p, p - math.pi / 2) if b > 0 else (p, p + math.pi / 2)
    b2, l2 = turn(b, l, lam0, path_margin)
    b3, l3 = turn(b2, l2, lam1, radiant_margin)
    return b3, l3


def assignment_cases():
    print("== assignment: 50N, LST 7.5666667 h, GEM 113.5 32.3, diameter 5, 36 km/s, margins 10 and 5")
    lst = 7.5666667 * 15.0
    ra_a, dec_a, hp, _ = apparent(113.5, 32.3, lst, 50.0, 36.0)
    print("apparent radiant RA %.6f Dec %.6f altitude %.6f" % (math.degrees(ra_a), math.degrees(dec_a),
                                                             math.degrees(hp)))
    radiant = erfa.s2c(ra_a, dec_a)
    zenith = erfa.s2c(math.radians(lst), math.radians(50.0))
    cases = [("long", 0.0, 0.5, 25, 35, 6.0), ("reversed", 0.0, 0.5, 15, 5, 15.0),
             ("too fast", 0.0, 0.5, 25, 35, 15.0), ("too long", 0.0, 0.5, 10, 25, 6.0),
             ("slow", 0.0, 0.3, 1.0, 1.5, 1.0), ("8 off", 0.0, 8.0, 25, 35, 6.0),
             ("13 off", 0.0, 13.0, 25, 35, 6.0)]
    for name, heading, off, s1, s2, omega in cases:
        p1, p2 = path_points(radiant, zenith, heading, off, s1, s2)
        q1, q2 = rounded_vector(p1), rounded_vector(p2)
        h1, d1 = hours_degrees(p1)
        h2, d2 = hours_degrees(p2)
        w = expected_velocity(36.0, q1, q2, radiant, zenith, hp, omega)
        b, l = frame(q1, q2, radiant)
        length = erfa.sepp(q1, q2)
        b3, l3 = margin_turns(b, l, length, math.radians(10), math.radians(5))
        d3 = math.acos(math.cos(b) * math.cos(b3) * math.cos(l3 - l) + math.sin(b) * math.sin(b3))
        print("%-9s first %.7f h %.6f deg, last %.7f h %.6f deg; D1 %.5f D2 %.5f; b %.5f l %.3f; "
              "expected %.4f tol %.4f; b3 %.4f D3 %.4f" % (
                  name, h1, d1, h2, d2, math.degrees(erfa.sepp(q1, radiant)),
                  math.degrees(erfa.sepp(q2, radiant)), math.degrees(b), math.degrees(l), w,
                  0.2 * w + 2.0, math.degrees(b3), math.degrees(d3)))

    # Velocity ranges keep the apparent radiant of the shower's velocity (36
    # km/s) and evaluate the height model at the ends of the range.
    p1, p2 = path_points(radiant, zenith, 0.0, 0.5, 25, 35)
    q1, q2 = rounded_vector(p1), rounded_vector(p2)
    print("downward meteor, W(v) at 6 deg/s: " + ", ".join(
        "%d: %.4f" % (v, expected_velocity(v, q1, q2, radiant, zenith, hp, 6.0)) for v in (12, 26, 46, 62, 71, 72)))

    # A radiant setting in the west at 36 km/s whose apparent altitude is
    # above the horizon at 7.5666667 h and below it 0.0657098 h later (the
    # sidereal time of an evening meteor without the day's excess taken off),
    # with a slow short meteor climbing from it.
    for later in (0.0, 0.0657098244):
        _, _, hp_set, _ = apparent(326.4, 32.3, lst + later * 15.0, 50.0, 36.0)
        print("radiant 326.4 32.3, sidereal time +%.7f h: apparent altitude %.4f" % (later, math.degrees(hp_set)))
    ra_s, dec_s, _, _ = apparent(326.4, 32.3, lst, 50.0, 36.0)
    p1, p2 = path_points(erfa.s2c(ra_s, dec_s), zenith, 180.0, 0.3, 1.0, 1.5)
    print("climbing from it: first %.7f h %.6f deg, last %.7f h %.6f deg" % (hours_degrees(p1) + hours_degrees(p2)))

    print("== equatorial path going east: 0N, LST 0 h, radiant 0 0.5 at 40 km/s, diameter 5")
    ra_a, dec_a, hp, _ = apparent(0.0, 0.5, 0.0, 0.0, 40.0)
    radiant = erfa.s2c(ra_a, dec_a)
    zenith = erfa.s2c(0.0, 0.0)
    p1 = erfa.s2c(math.radians(25.0), 0.0)
    p2 = erfa.s2c(math.radians(35.0), 0.0)
    w = expected_velocity(40.0, p1, p2, radiant, zenith, hp, 6.0)
    b, _ = frame(p1, p2, radiant)
    print("apparent Dec %.6f; |b| %.5f; expected %.4f" % (math.degrees(dec_a), abs(math.degrees(b)), w))


def probability_case(name, lat, lst_deg, ra, dec, v, heading, offset, s1, s2, down=None):
    ra_a, dec_a, hp, _ = apparent(ra, dec, lst_deg, lat, v)
    radiant = erfa.s2c(ra_a, dec_a)
    zenith = erfa.s2c(math.radians(lst_deg), math.radians(lat))
    p1, p2 = path_points(radiant, zenith, heading, offset, s1, s2, down)
    q1, q2 = rounded_vector(p1), rounded_vector(p2)
    # The probability's height model: middle height, the first point 20 km
    # per second of duration higher and the last as much lower; the mean of
    # the two angular velocities.  The omega that it reproduces is found by
    # bisection, starting from fast meteors (short, high) downwards.
    length = math.degrees(erfa.sepp(q1, q2))

    def mismatch(omega):
        hm = 0.48 * v + 79.0 - math.degrees(hp) / 10.0
        ws = []
        for q, h in ((q1, hm + 20.0 * length / omega), (q2, hm - 20.0 * length / omega)):
            s = np.dot(q, zenith)
            r = math.sqrt(40589640.0 * s * s + 12742.0 * h + h * h) - EARTH_R * s
            ws.append(math.degrees(1.0) * v * math.sin(erfa.sepp(q, radiant)) / r)
        return (ws[0] + ws[1]) / 2.0 - omega

    hi = 100.0
    lo = hi
    while mismatch(lo) < 0.0:
        lo /= 1.25
    hi = lo * 1.25
    for _ in range(200):
        mid = (lo + hi) / 2.0
        if mismatch(mid) < 0.0:
            hi = mid
        else:
            lo = mid
    omega = (lo + hi) / 2.0
    h1, d1 = hours_degrees(p1)
    h2, d2 = hours_degrees(p2)
    print("%s: apparent altitude %.4f; first %.7f h %.6f deg, last %.7f h %.6f deg; matching omega %.6f" % (
        name, math.degrees(hp), h1, d1, h2, d2, omega))


def probability_cases():
    print("== probability")
    print("lift of -4 deg at 20 km/s: %.4f deg" % math.degrees(lift(math.radians(-4.0), 20.0)))
    probability_case("meridian -44 at 20 km/s", 50.0, 0.0, 0.0, -44.0, 20.0, 240.0, 0.0, 25.0, 35.0)
    # True altitudes -5.40 (not evaluated) and -4.56 (evaluated).
    for ra in (324.0, 327.0):
        az, el = erfa.hd2ae(math.radians(-ra), math.radians(-40.0), math.radians(50.0))
        print("(%.0f, -40) true altitude %.4f" % (ra, math.degrees(el)))
        probability_case("(%.0f, -40) at 20 km/s" % ra, 50.0, 0.0, ra, -40.0, 20.0, 240.0, 0.0, 25.0, 35.0)
    # At the zenith "down" is any direction: south along the meridian.
    probability_case("zenith at 40 km/s", 50.0, 0.0, 0.0, 50.0, 40.0, 0.0, 0.0, 30.0, 40.0,
                     down=erfa.s2c(0.0, math.radians(-40.0)))


if __name__ == "__main__":
    assignment_cases()
    probability_cases()
