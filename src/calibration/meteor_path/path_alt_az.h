// Altitude and azimuth of the highest points of a meteor's mean path.
#pragma once

#include "calibration/calibration.h"

// plate: Latitude (degrees) and SiderealTime0h (hours, the local sidereal
// time at 0h UT of the date to which ObservationTime belongs); track: the
// mean path's first and last points (MeanRa hours, MeanDe degrees) are read.
// At ObservationTime, writes PathTopAlt and PathTopAz, the point of the arc
// from the first to the last point nearest the zenith, and CircleTopAlt and
// CircleTopAz, the highest point of the arc's whole great circle; degrees,
// azimuths from the south through the west in [0, 360).
// Equal first and last points have no circle of their own: the path's top
// is that point and the circle is the celestial equator.  A circle whose
// pole lies at the zenith has no highest point: both tops are the first
// point.  A track with NumOfPoints outside 1 .. MaxMeteorPoints is left
// unchanged.
void ComputePathAltAz(const PlateSolution* plate, MeteorTrack* track);
