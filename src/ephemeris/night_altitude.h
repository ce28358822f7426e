// The altitude of the Sun and the Moon through an observing night: their
// positions at any instant, the day grid of the rising-and-setting
// interpolation, the altitude model that sees the bodies from the site, and
// the Sun's track interpolated between its positions at whole days.  Shared
// by the rooms of the night engine (ephemeris/night_events.h); not part of
// its interface.
//
// Instants are day numbers (a day of a month plus the fraction of the day,
// UT); angles are radians.
#pragma once

#include <deque>

#include "common/units.h"
#include "ephemeris/altitude_crossings.h"

namespace night_engine {

// Dynamical time is UT + 66 s: in Julian centuries.
inline constexpr double kDynamicalOffset = 2.09141379572591e-08;
// Body number of the Earth in the planetary series files.
inline constexpr int kEarth = 3;

// The three-day grid of a day number x: the Julian centuries of 0h UT of its
// date and of 0h dynamical time, and the mean obliquity at x itself.
struct DayGrid {
  double T0;
  double DynamicalT0;
  double Obliquity;
};

// The date is floor(x), taken from the day number itself: 0h UT found from
// T by rounding would fall on the day before whenever x is exactly 0h and T
// comes out a hair short.
DayGrid GridOf(int year, int month, double x);

// An event given must be a crossing of its altitude at the instant given by
// the body's own position there: within this tolerance, radians.
inline constexpr double kCrossingTolerance = 0.1 * RadiansPerDegree;
// The interval after a crossing over which its direction is taken, days (one
// minute).
inline constexpr double kCrossingStep = 1.0 / 1440.0;

// The Moon's geocentric right ascension and declination at T (Julian
// centuries, UT), mean equinox of date, without nutation, radians.
void MoonEquatorial(double T, double* ra, double* de);

// The Sun's right ascension and declination at T (Julian centuries, UT), as
// the grid has them: geometric, its longitude shifted by deltaPsi, the mean
// obliquity of T; radians (the Earth's series loaded).
void SunEquatorial(double T, double deltaPsi, double* ra, double* de);

// The altitude of the Sun or the Moon at any instant of the night, from its
// position at that instant: the same positions, equinox and sidereal time as
// the grid's, without the interpolation.  Geocentric: the Moon's parallax is
// left to its standard altitude.
class AltitudeModel final : public AltitudeCurve {
 public:
  // isMoon: the Moon, else the Sun; year, month: of the day numbers;
  // siteLongitude: radians, east positive; phi: latitude, radians; deltaPsi:
  // nutation in longitude added to the Sun's longitude, radians.
  AltitudeModel(bool isMoon, int year, int month, double siteLongitude, double phi, double deltaPsi)
      : isMoon_(isMoon), year_(year), month_(month), siteLongitude_(siteLongitude), phi_(phi),
        deltaPsi_(deltaPsi) {}

  // Day number t; returns the geocentric altitude, radians.
  double Altitude(double t) const override;

  // The altitude at T (Julian centuries, UT) of a body at ra, de (radians).
  double AltitudeOf(double T, double ra, double de) const;

  // Whether the body, at altitude h (radians) at day number t, crosses h0
  // there, upwards when `rising`.
  bool Crosses(double t, double h, double h0, bool rising) const;

  int Year() const { return year_; }
  int Month() const { return month_; }
  double DeltaPsi() const { return deltaPsi_; }

 private:
  bool isMoon_;
  int year_, month_;
  double siteLongitude_, phi_, deltaPsi_;
};

// The Sun's altitude from its positions at 0h UT of whole days (computed as
// the model computes them), interpolated between three of them: within
// 0.0002 degrees of the model's position up to a day beyond the outer ones,
// for a fraction of the cost of the planetary series.  Days are added as the
// curve is asked for instants farther out.
class SunTrack final : public AltitudeCurve {
 public:
  // model: the Sun's, kept by reference; [firstDay, lastDay]: the days
  // computed at once, at least three.
  SunTrack(const AltitudeModel& model, int firstDay, int lastDay) : model_(model), first_(firstDay) {
    for (int day = firstDay; day <= lastDay; ++day) nodes_.push_back(NodeOf(day));
  }

  double Altitude(double t) const override;

 private:
  struct Node {
    double Ra, De;  // radians
  };

  Node NodeOf(int day) const;
  int Last() const { return first_ + static_cast<int>(nodes_.size()) - 1; }

  const AltitudeModel& model_;
  mutable int first_;  // day of nodes_.front()
  mutable std::deque<Node> nodes_;
};

}  // namespace night_engine
