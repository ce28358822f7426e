// The events of an observing night around an observation window: the
// Moon's rising, setting, transit and phase, the Sun's rising and setting,
// dusk and dawn at a chosen solar altitude, and the Moon's closest approach
// to the centre of a camera's field of view.
//
// Instants are day numbers: a day of the given month plus the fraction of
// the day in UT (15.75 is 18:00 UT on the 15th); they may lie below 1 or
// beyond the month's last day.  In place of a day number an event holds one
// of the sentinels below; real event day numbers of a window on a valid date
// lie between 0 and 33.
#pragma once

// The body stays above the event's altitude all day.
inline constexpr double EventAlwaysAbove = 100.0;
// The body stays below it all day (also: the Moon below the horizon during
// the whole window, as approach distance).
inline constexpr double EventAlwaysBelow = -1.0;
// The iteration of the event did not converge.
inline constexpr double EventNotFound = -100.0;

// year, month: of every day number;
// start, end: the window, day numbers, end not before start;
// sunAltitudeLimit: degrees, the Sun's altitude of dusk and dawn;
// longitude: degrees east positive; latitude: degrees;
// centreRa: hours [0, 24), centreDec: degrees: the centre of the field of
//   view at the middle of the window (a camera fixed on the ground, whose
//   right ascension turns once per day);
// outputs (written only on success):
// moonRise, moonSet: day numbers or sentinels;
// moonTransit: day number, -1.0 (the Moon below the horizon all day) or
//   -100.0 (no convergence);
// culminationAltitude: the Moon's altitude at its transit, degrees (-100.0
//   without convergence);
// approachTime: day number of the Moon's closest approach to the field's
//   centre while it is above the horizon within the window; kept when
//   approachDistance is -1.0;
// approachDistance: degrees, or -1.0 when the Moon is below the horizon for
//   the whole window (or all day);
// moonPhase: illuminated fraction at the middle, negative while waning;
// sunRise, sunSet: day numbers or sentinels (the Sun's centre at -0.0145 rad);
// dusk, dawn: the Sun sinking below and rising above the altitude limit;
// solarAltitude: the Sun's altitude at the start, degrees (the Sun of 0h of
//   the start's date).
// Every rise, set, dusk and dawn given is a crossing of its altitude, in its
// direction, by the body's position at that very instant (within 0.1
// degrees), never another day's moved by whole days.  A day whose iteration
// fails, or gives no such crossing, is judged by its own altitudes: wholly
// above (100.0), wholly below (-1.0), else -100.0.
// Loads the Earth's planetary series (body 3) from the data directory and
// frees it before returning.  Returns 1, or 0 when the series cannot be
// loaded (the loader printed its error).
int ComputeNightEvents(int year, int month, double start, double end, int sunAltitudeLimit, double longitude,
                       double latitude, double centreRa, double centreDec, double* moonRise, double* moonSet,
                       double* moonTransit, double* culminationAltitude, double* approachTime,
                       double* approachDistance, double* moonPhase, double* sunRise, double* sunSet,
                       double* dusk, double* dawn, double* solarAltitude);
