#!/usr/bin/python3
"""Prints the reference arc points of tests/calibration/charts/radiant_arc_test.cpp.

Independent of the code under test: ERFA (python3-erfa) for the altitude, the
path length and the position angle, astropy (python3-astropy) for the offsets
along the great circle.  Run with Debian's /usr/bin/python3.
"""
from math import asin, degrees, pi, sin

import astropy
import astropy.units as u
import erfa
import numpy as np
from astropy.coordinates import SkyCoord


def arc(name, ra0h, de0, ranh, den, omega, latitude, sidereal0h, ut):
    f = np.float32  # the track and the plate hold single-precision values
    a0, d0 = float(f(ra0h)) * pi / 12, float(f(de0)) * pi / 180
    an, dn = float(f(ranh)) * pi / 12, float(f(den)) * pi / 180
    lst = sidereal0h + ut * 1.0027379096816837
    _, h0 = erfa.hd2ae(lst * pi / 12 - a0, d0, float(f(latitude)) * pi / 180)
    length = erfa.seps(a0, d0, an, dn)
    w = float(f(omega)) * pi / 180

    def distance(x):
        theta = asin(x) - length if -1 < x < 1 else (pi / 2 - length if x >= 1 else 1.5 * pi - length)
        return min(max(theta, length), pi)

    x1, x2 = w * 119.4 / 70 / sin(h0), w * 88.4 * 0.05 / sin(h0)
    t1, t2 = distance(x1), distance(x2)
    pa = erfa.pap(erfa.s2c(a0, d0), erfa.s2c(an, dn))
    start = SkyCoord(a0 * u.rad, d0 * u.rad)
    print(f"{name}: h0 = {degrees(h0):.4f} deg, L = {degrees(length):.4f} deg, X1 = {x1:.5f}, X2 = {x2:.5f}, "
          f"theta1 = {degrees(t1):.4f} deg, theta2 = {degrees(t2):.4f} deg")
    for j in range(18):
        p = start.directional_offset_by((pa + pi) * u.rad, (t1 + j * (t2 - t1) / 17) * u.rad)
        print(f"  {{{p.ra.deg:.12f}, {p.dec.deg:.12f}}},")


print(f"pyerfa {erfa.__version__}, astropy {astropy.__version__}")
arc("HighFastMeteorWithItsArcPastTheHorizon", 3.0, 40, 3.5, 35, 15, 20, 3.0, 1.0)
arc("SouthernMeteorWithTheNearEndRaisedToThePathLength", 14.0, -50, 13.2, -58, 6, -30, 12.0, 23.5)
