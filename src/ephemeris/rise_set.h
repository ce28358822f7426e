// What an observer at a site sees of a body: the parallax correction of its
// geocentric right ascension and declination (approximate and rigorous,
// Meeus, Astronomical Algorithms, ch. 40), and its times of rising, transit
// and setting from its positions on three consecutive days (ch. 15).
//
// Angles are radians.  The observer is given by the local sidereal time
// theta, the parallax constants rho cos phi' and rho sin phi' of
// ParallaxConstants, the geographic latitude phi and, for RiseTransitSet
// only, the longitude L counted positive towards the WEST.
#pragma once

// Outcomes of RiseTransitSet.
inline constexpr int RiseSetFound = 0;          // rising, transit and setting found
inline constexpr int RiseSetAlwaysAbove = 1;    // above h0 all day; only the transit is refined
inline constexpr int RiseSetAlwaysBelow = 2;    // below h0 all day; only the transit is refined
inline constexpr int RiseSetNoConvergence = 3;  // 100 steps were not enough; no time written

// parallax: equatorial horizontal parallax; theta: local sidereal time;
// rhoCosPhi, rhoSinPhi: parallax constants; alpha, delta: in and out, the
// geocentric position becomes the topocentric one (first-order formulae,
// both corrections from the position given).
void TopocentricShiftApprox(double parallax, double theta, double rhoCosPhi, double rhoSinPhi, double* alpha,
                            double* delta);

// sinParallax: sine of the equatorial horizontal parallax; theta, rhoCosPhi,
// rhoSinPhi: as above; alpha (out in [0, 2 pi)), delta: in and out, made
// topocentric; semidiameter: in and out, any quantity inversely proportional
// to the distance (such as MoonSemidiameter's), divided by the ratio of the
// topocentric to the geocentric distance.
void Topocentric(double sinParallax, double theta, double rhoCosPhi, double rhoSinPhi, double* alpha,
                 double* delta, double* semidiameter);

// T0: Julian centuries of 0h UT of the day; alpha1, delta1, alpha2, delta2,
// alpha3, delta3: the body's right ascension and declination at 0h of the
// day before, the day and the day after; h0: standard altitude of rising
// and setting; L: longitude, WEST positive; phi: latitude; rise, transit,
// set: out, times as the fraction of the day times 2 pi, from 0h UT; status:
// out, one of the RiseSet... values above.
// All three are the refined values, never moved by whole days: rise and
// set lie in [0, 2 pi] when the day has them; on a day without a rising or
// a setting of its own the iteration reaches the crossing of the day before
// or after, given as it is, below 0 or beyond 2 pi (the caller decides
// whether such a crossing is an event of its day).  The transit may leave
// [0, 2 pi) by its corrections.  When the body stays above or below h0,
// rise and set are the first estimates.
// RiseSetAlwaysAbove and RiseSetAlwaysBelow are judged from delta2 alone,
// the declination at 0h: a body whose declination moves quickly (the Moon,
// up to 7 degrees a day) may still cross h0 later that day, and a day with
// status 0 may hold a second rising or setting that is not given.
// With RiseSetNoConvergence the three times keep what they held.
void RiseTransitSet(double T0, double alpha1, double delta1, double alpha2, double delta2, double alpha3,
                    double delta3, double h0, double L, double phi, double* rise, double* transit,
                    double* set, int* status);
