// Assignment of a detected meteor to one of the active meteor showers.
#pragma once

#include "calibration/calibration.h"
#include "calibration/shower_entry.h"

// track: a meteor whose mean path (MeanRa hours, MeanDe degrees, first and
// last point) and AngularVelocity (degrees per second) are computed, with its
// HeightOffset (km); its ShowerCode, ExpectedAngularVelocity (degrees per
// second) and RadiantDistance (degrees) receive the result: the shower's code,
// or "SPO", 0 and 0 when none fits (also for NumOfPoints outside 1 to
// MaxMeteorPoints).  plate: Latitude (degrees) and SiderealTime0h (hours, as
// ReadShowerList wrote it for the date of `list`); list, count: the active
// showers.  Reads ObservationTime (UT of the meteor), EveningDateFlag and the
// margins PathAngleMarginDeg and RadiantMarginDeg (whole degrees), which the
// caller sets.
void AssignShower(MeteorTrack* track, PlateSolution* plate, ShowerEntry* list, int count);

// The margin test of a long or fast meteor.  b, l: the apparent radiant in
// the path's frame (see PathCircle), radians; length: the path's length,
// radians; radius: the radiant's radius, radians; shift: out, the arc by which
// the two turns moved the radiant, radians.  The path's circle is turned about
// the middle of the path by PathAngleMarginDeg and then about the circle point
// a quarter turn away by RadiantMarginDeg, both towards the radiant; true when
// the turned circle has passed the radiant or lies within its radius of it,
// and always for a radiant on the circle (b = 0).
bool RadiantWithinMargins(double b, double l, double length, double radius, double* shift);
