// The Moon's closest approach to the centre of a camera's field of view
// while it is above the horizon within the window: the parts of the window
// in which it is up, and within them the instant at which the centre,
// turning once a day, meets the Moon's right ascension (else the nearer end
// of a part).  A room of the night engine
// (ephemeris/night_events.h); not part of its interface.
#pragma once

#include "ephemeris/night_moon.h"

namespace night_engine {

// The parts of the window in which the Moon is above the horizon.
struct MoonSpans {
  int Count;          // 0, 1, or 2 when it sets and rises again
  double Span[2][2];  // [first, last] day numbers of each part
};

// The spans between the Moon's rising and setting, or the whole window while it stays up.
MoonSpans SpansAboveHorizon(const Night& night, const MoonEvents& moon);

// The closest approach: a day number and degrees.
struct Approach {
  double Time;
  double Distance;
};

// The Moon's closest approach to the field's centre within the spans: day
// number and degrees; without a span {keptTime, EventAlwaysBelow}.
// transitRa: the Moon's right ascension at its transit, radians; centreRa:
// hours at the middle; centreDec: degrees.
Approach ApproachWithin(const Night& night, const MoonSpans& spans, double transitRa, double centreRa,
                        double centreDec, double keptTime);

}  // namespace night_engine
