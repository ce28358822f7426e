// The instants at which a body's altitude crosses a given altitude, found on
// the altitude itself rather than on a day's interpolated positions: the
// altitude is sampled once an hour, every local extreme between samples that
// could reach the altitude is refined, and each crossing so bracketed is
// narrowed to a fraction of a second.  Crossings are searched over a stretch
// of time that the caller can widen.
//
// Instants are day numbers (a day of a month plus the fraction of the day,
// UT); altitudes are radians.
#pragma once

#include <vector>

// A body's altitude as a function of time.
class AltitudeCurve {
 public:
  virtual ~AltitudeCurve() = default;
  // t: day number; returns the altitude, radians.
  virtual double Altitude(double t) const = 0;
};

// One crossing of the altitude searched for.
struct AltitudeCrossing {
  double Time;  // day number
  bool Rising;  // upwards through the altitude, else downwards
};

// The crossings of one altitude h0 by one curve.  Two crossings closer than
// a few seconds (a body grazing h0 for that long) may be missed; a graze
// whose extreme lies within 1e-5 degrees of h0 counts as touching it or not.
class AltitudeCrossings {
 public:
  // curve: kept by reference, must outlive this; h0: radians; [first, last]:
  // the stretch searched first, day numbers.
  AltitudeCrossings(const AltitudeCurve& curve, double h0, double first, double last);

  // Widens the stretch searched to hold [first, last] (day numbers).
  void Cover(double first, double last);
  double First() const { return first_; }
  double Last() const { return last_; }

  // The curve's altitude above h0 at day number t, radians (negative below).
  double Height(double t) const { return curve_.Altitude(t) - h0_; }

  // The latest crossing in direction `rising` at or before day number t
  // within the stretch searched, or NaN when it holds none.
  double Before(double t, bool rising) const;
  // The earliest one at or after t, or NaN.
  double After(double t, bool rising) const;
  // Whether any crossing lies within [a, b] (day numbers).
  bool AnyWithin(double a, double b) const;

 private:
  // The crossings within [a, b), in order of time.
  std::vector<AltitudeCrossing> Scan(double a, double b) const;

  const AltitudeCurve& curve_;
  double h0_;
  double first_, last_;
  std::vector<AltitudeCrossing> crossings_;  // in order of time
};
