// Nutation in longitude and obliquity: the IAU 1980 theory truncated to its
// 63 largest terms (Meeus, Astronomical Algorithms, table 22.A).
#pragma once

// T: Julian centuries from J2000.0 (dynamical or universal time alike);
// deltaPsi: out, nutation in longitude, radians; deltaEpsilon: out,
// nutation in obliquity, radians.
void Nutation(double T, double* deltaPsi, double* deltaEpsilon);
