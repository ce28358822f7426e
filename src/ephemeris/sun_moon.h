// Geocentric positions of the Sun (from the Earth's planetary series) and of
// the Moon (ELP-2000/82 truncated to its 60 largest terms in longitude and
// distance and 60 in latitude, Meeus, Astronomical Algorithms, ch. 47), and
// the Moon's semidiameter, standard altitude and phase.
//
// T is Julian centuries from J2000.0 (dynamical time); angles are radians.
#pragma once

#include "ephemeris/astro_basics.h"

// T; body: the Earth's body number in the series files (3), loaded with
// LoadPlanet; out: the Sun's geometric geocentric longitude [0, 2 pi) and
// latitude, ecliptic and mean equinox of date, and its distance in AU.  No
// aberration, nutation or frame correction.
void SunGeometric(double T, int body, EclipticPosition* out);

// T; omega, D, M, Mprime, F: out, the Moon's ascending node, mean
// elongation, the Sun's mean anomaly, the Moon's mean anomaly and argument
// of latitude, radians [0, 2 pi); E: out, the eccentricity factor of the
// Earth's orbit, 1 - 0.002516 T - 0.0000074 T^2.
void MoonArguments(double T, double* omega, double* D, double* M, double* Mprime, double* F, double* E);

// T; out: the Moon's geocentric longitude [0, 2 pi) and latitude, mean
// equinox of date, and its distance in km (centre to centre).
void MoonPosition(double T, EclipticPosition* out);

// distance: km; returns the Moon's geocentric semidiameter, arcseconds.
double MoonSemidiameter(double distance);

// parallax: the Moon's equatorial horizontal parallax, radians; returns its
// standard altitude of rising and setting, 0.7275 parallax - 0.5667 degrees,
// radians.
double MoonStandardAltitude(double parallax);

// moon: the Moon's position (distance in km); sun: the Sun's (distance in
// AU); deltaLongitude: added to the Moon's longitude (the nutation in
// longitude).  Returns the illuminated fraction of the disk, positive while
// the Moon is east of the Sun by less than pi (waxing), negative from pi on
// (waning); the Sun's latitude is not used.
double MoonPhase(EclipticPosition moon, EclipticPosition sun, double deltaLongitude);
