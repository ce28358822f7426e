// The solar longitude by which meteor shower activity is dated.
#pragma once

// year, month (1-12), day, hour, minute, second: UT (dynamical time is
// taken as UT + 66 s).  Returns the Sun's geometric ecliptic longitude
// referred to the mean equinox and ecliptic of J2000.0, degrees [0, 360).
// No aberration or nutation.  A short series of its own; no data file.
double SolarLongitude(int year, int month, int day, int hour, int minute, int second);
