// The Moon through an observing night: its phase and the standard altitude
// of its rising and setting at the middle of the window, its rising and
// setting nearest the middle with the transit of the pass they describe,
// and its culmination.  A room of the night engine
// (ephemeris/night_events.h); not part of its interface.
#pragma once

#include "ephemeris/night_search.h"

namespace night_engine {

// The Moon at the middle of the window.
struct MoonAtMiddle {
  double Phase;     // illuminated fraction, negative while waning
  double Altitude;  // standard altitude of its rising and setting, radians
};

// The Moon's phase and standard altitude at the middle (the Earth's series loaded).
MoonAtMiddle MoonAtMiddleOf(const Night& night);

// The Moon's rising, setting and transit nearest the middle.
struct MoonEvents {
  double Rise, Set, Transit;  // day numbers or sentinels
  int Status;                 // RiseSetFound with day numbers, else the sentinels' RiseSet... value
  // Mean obliquity, radians: at day number mid + 1 (the grid of the
  // middle's next day) once a transit is found; at the middle itself with
  // the Moon below the horizon through the window.
  double Obliquity;
};

// The Moon's rising and setting nearest the middle, found on its altitude
// at each instant (h0: its standard altitude, radians), and the transit of
// the pass they describe.  Below the horizon through the window, the
// transit is EventAlwaysBelow; without a rising and setting or a transit,
// all three are EventNotFound.
MoonEvents MoonEventsNear(const Night& night, double moonAltitude);

// The Moon at its transit, apparent: its longitude shifted by the nutation
// at the middle, and the obliquity of MoonEvents (that of the grid of the
// middle's next day) plus the nutation in obliquity at the middle.
struct Culmination {
  double Altitude;  // degrees, EventNotFound without a transit
  double Ra;        // right ascension, radians (0 without a transit)
};

// The culmination of the Moon's events at a site of latitude degrees.
Culmination CulminationOf(const Night& night, const MoonEvents& events, double latitude);

}  // namespace night_engine
