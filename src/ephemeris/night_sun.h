// The Sun through an observing night: its altitude at the window's start,
// its rising and setting, dusk and dawn at an altitude limit, and its first
// sinking to the limit after the start, found on its track and moved onto
// its altitude at each instant.  A room of the night engine
// (ephemeris/night_events.h); not part of its interface.
#pragma once

#include "ephemeris/night_search.h"

namespace night_engine {

// The Sun's altitude at the start, radians: the Sun at 0h of the start's
// date, seen at the start's apparent local sidereal time (with the nutation
// of the start for the sidereal time, of the middle for the Sun).
double SunAltitudeAtStart(const Night& night);

// The Sun's altitude at day number t, radians: from its position at that
// very instant, the model that each of its events below is moved onto (the
// Earth's series loaded).
double SunAltitudeAt(const Night& night, double t);

// The Sun's rising and setting (its centre at kSunRiseAltitude), and dusk
// and dawn (its crossings of the altitude limit): day numbers or sentinels.
struct SunEvents {
  double Rise, Set, Dusk, Dawn;
};

// Dusk and dawn bound the span below the altitude limit (degrees) that holds
// the middle, or the nearest one when the middle lies above the limit; the
// Sun's setting and rising bound the span below the horizon around it (with
// a limit below the horizon the setting precedes dusk and the rising follows
// dawn).  All found on the Sun's altitude at each instant.  Where descent is
// not null it receives the Sun's first crossing of the limit downwards at or
// after the start (dusk itself where that is the same crossing), searched up
// to the last day number, or EventNotFound.
SunEvents SunEventsNear(const Night& night, int sunAltitudeLimit, double* descent);

}  // namespace night_engine
