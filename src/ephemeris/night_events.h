// The events of an observing night around an observation window: the
// Moon's rising, setting, transit and phase, the Sun's rising and setting,
// dusk and dawn at a chosen solar altitude, and the Moon's closest approach
// to the centre of a camera's field of view.
//
// Instants are day numbers: a day of the given month plus the fraction of
// the day in UT (15.75 is 18:00 UT on the 15th); they may lie below 1 or
// beyond the month's last day, within [0, 99].  In place of a day number an
// event holds one of the sentinels below; real event day numbers lie in
// [0, 99] too (within a day and a half of a window on a valid date, but for
// the long spans described below).
#pragma once

// The body stays above the event's altitude through the whole window.
inline constexpr double EventAlwaysAbove = 100.0;
// The body stays below it through the whole window (also: the Moon below
// the horizon during the whole window, as approach distance).
inline constexpr double EventAlwaysBelow = -1.0;
// The event could not be found.
inline constexpr double EventNotFound = -100.0;

// year, month: of every day number, year -10000 to 10000, month 1 to 12;
// start, end: the window, day numbers, 0 <= start <= end <= 99;
// sunAltitudeLimit: degrees, the Sun's altitude of dusk and dawn;
// longitude: degrees east positive; latitude: degrees, -90 to 90;
// centreRa: hours [0, 24), centreDec: degrees: the centre of the field of
//   view at the middle of the window (a camera fixed on the ground, whose
//   right ascension turns once per day);
// outputs (written only on success):
// moonRise, moonSet: day numbers or sentinels;
// moonTransit: day number, -1.0 (the Moon below the horizon through the
//   window) or -100.0 (no transit found);
// culminationAltitude: the Moon's geocentric altitude at its transit,
//   90 + declination - latitude folded at 90, degrees (-100.0 without a
//   transit);
// approachTime: day number of the Moon's closest approach to the field's
//   centre while it is above the horizon within the window; kept when
//   approachDistance is -1.0;
// approachDistance: degrees, the angle between the Moon's geocentric
//   position (no parallax) and the field's centre, or -1.0 when the Moon is
//   below the horizon for the whole window;
// moonPhase: illuminated fraction at the middle, negative while waning;
// sunRise, sunSet: day numbers or sentinels;
// dusk, dawn: the Sun sinking below and rising above the altitude limit;
// solarAltitude: the Sun's altitude at the start, degrees (the Sun of 0h of
//   the start's date);
// descent: optional (null: not computed): the Sun's first crossing of the
//   altitude limit downwards at or after the start, a day number (the same
//   value as dusk where dusk is that crossing), or EventNotFound when it does
//   not sink to the limit before day number 99;
// startAltitude: optional (null: not computed): the Sun's altitude at the
//   start from its position at that very instant, degrees, on the model
//   that every event of the Sun is found on (solarAltitude may lie 0.7
//   degrees from it).
//
// Altitudes crossed, all geocentric (no refraction, no parallax but the
// Moon's within its standard altitude): the Sun's centre at -0.0145 rad for
// sun rise and set and at the limit for dusk and dawn; the Moon's centre at
// MoonStandardAltitude of its parallax at the middle of the window (about
// +0.13 degrees) for moon rise and set.
//
// Which event of several:
// - Dusk and dawn are the ends of the span in which the Sun stays below the
//   limit that holds the window's middle, or, when the Sun is above the limit
//   at the middle, of the nearer of the spans that end before the middle and
//   begin after it (the later at equal distances).
// - Sun set and sun rise are the ends of the span below -0.0145 rad around
//   that dark span (around the middle when there is none).
// - Moon rise and moon set are each the one nearest the middle.  The
//   transit is that of the pass they describe: when the Moon rises first,
//   the transit between rising and setting nearest the middle (a pass that
//   holds none: the transit nearest the pass's own middle); when it sets
//   first, the nearer to the middle of two transits: the one nearest the
//   middle within the pass that ends at the setting and the one nearest the
//   middle within the pass that begins at the rising (the former at equal
//   distances; a pass whose other end was not found reaches to day number 0
//   or 99).  With the Moon above the horizon through the window, or where
//   its pass gives no transit, the transit nearest the middle among those of
//   the middle's UT day and the days before and after.
// Events are searched within a day and a half of the middle and over the
// whole window, never outside day numbers 0 to 99; a span whose other end
// lies farther out is followed while the body crosses its altitude inside
// the window (the Moon up to 30 days from the middle, the Sun as far as day
// numbers reach); an end beyond day number 0 or 99 is EventNotFound.
//
// What a caller may assume:
// - Every rise, set, dusk and dawn given is a crossing of its altitude, in its
//   direction, by the body's position at that very instant (within 0.1
//   degrees), never another day's moved by whole days.  Real day numbers lie
//   in [0, 99].
// - A sentinel holds through the whole window: 100.0 where the body stays
//   above the event's altitude through it, -1.0 where it stays below.  They
//   come in pairs: moon rise and set, sun rise and set, dusk and dawn are
//   both day numbers or the same sentinel, unless an end could not be found
//   (-100.0; such as the far end of a span that the window crosses into
//   when it lies beyond the reach above).
// - Of day numbers: dusk < dawn, and when the Sun is below the limit at the
//   middle, dusk <= middle <= dawn; sun set < sun rise; with a limit below
//   -0.0145 rad, sun set <= dusk and dawn <= sun rise.  Moon rise and set
//   come in either order (set before rise: the Moon is down between them).
// Loads the Earth's planetary series (body 3) from the data directory and
// frees it before returning.  Returns 1, or 0 when the series cannot be
// loaded (the loader printed its error) or an input lies outside what is
// stated above (a year outside -10000 to 10000, far within what its day
// counts can hold; a month outside 1 to 12; a start or an end that is not
// finite or outside [0, 99]; an end before the start; a longitude that is
// not finite; a latitude that is not finite or beyond 90 degrees; a centre
// that is not finite): then, before any work, "\nERROR: Invalid <input> in
// ComputeNightEvents.\n" is printed through the message buffer, <input>
// being "year", "month", "window start", "window end", "longitude",
// "latitude", "centre right ascension" or "centre declination".  A call that
// returns 0 writes no output.
int ComputeNightEvents(int year, int month, double start, double end, int sunAltitudeLimit, double longitude,
                       double latitude, double centreRa, double centreDec, double* moonRise, double* moonSet,
                       double* moonTransit, double* culminationAltitude, double* approachTime,
                       double* approachDistance, double* moonPhase, double* sunRise, double* sunSet,
                       double* dusk, double* dawn, double* solarAltitude, double* descent = nullptr,
                       double* startAltitude = nullptr);
