// The mean path of one meteor: a great circle through its measured points
// in the order of time, the motion along it, the scatter of the points and,
// on request, the removal of outlying points one at a time.
//
// Positions along the path are frame longitudes of the path frame
// (calibration/geometry/path_frame.h): radians, growing with time.  Times are
// continuous seconds: a point whose time within the minute is smaller than
// the one before it is 60 s later.
#pragma once

#include "calibration/calibration.h"
#include "common/allocation.h"

// plate: read only, passed on to ComputePathAltAz; track: read and written
// in place; removeOutliers: non-zero removes outlying points.
// Writes MeanRa and MeanDe of every point (flagged ones included; hours in
// [0, 24), degrees), NumOfUsedPoints, AngularVelocity (deg/s at the first
// point's time) and RmsDeviation (deg), then calls ComputePathAltAz.
// Under three points the measured points are the path and Excluded is not
// read: two points give the speed between them (0 at equal times), none or
// one give speed 0 and leave the altitudes and azimuths untouched.  From
// three points on, a point with a non-zero Excluded flag is not used; with
// fewer than two used points at distinct positions and times the measured
// points stay the path, with speed and scatter 0.
// Removal sets Excluded to 1, one point per pass: the point farthest from
// the path fitted without it goes while that distance exceeds
// FieldSizeDeg 2 / ImageHeight degrees (two pixels of the field's height;
// nothing goes while that is not a positive finite angle), while more than
// L and more than 2 points are used: L = floor(9 U / 10) of the U used
// points (U - 3 where that would let fewer than three go), at least
// MinPathPoints.
// Returns 1; 0 with an error message and the track unchanged when
// NumOfPoints lies outside 0 .. MaxMeteorPoints.  When the work arrays
// cannot be allocated on the first call the program ends with status 255.
int ComputeMeanMeteorPath(const PlateSolution* plate, MeteorTrack* track, int removeOutliers);

// The fits of the motion along the path.  n: number of points; times[n]:
// continuous times, s, non-decreasing; along[n]: positions along the path,
// radians; excluded[n]: non-zero, the point is not used (it still gets a
// fitted position); fitted[n]: out, fitted positions, radians; velocity:
// out, speed along the path at the time of point 0, rad/s.
using PathVelocityFit = void (*)(int n, const double* times, const double* along, const int* excluded,
                                 double* fitted, float* velocity);

// Fits the speeds of the segments between consecutive used points of
// positive duration (|along difference| / time difference, at the mid-time)
// by their mean (under 4 segments), a straight line (4 to 7) or a parabola
// (8 or more) in time, integrates that speed from point 0 over all points
// and shifts the result so that its mean offset from the used points is 0.
// Without a segment: fitted = along and velocity 0.
void FitPathVelocity(int n, const double* times, const double* along, const int* excluded, double* fitted,
                     float* velocity);

// Fits the used positions by a least-squares polynomial in time: a straight
// line (under 8 used points), a parabola (8 or 9) or a cubic (10 or more),
// and takes its values and its derivative at point 0.  A singular system
// (too few distinct times) drops to the next lower degree, down to the
// mean.  Without a used point: fitted = along and velocity 0.
void FitPathPolynomial(int n, const double* times, const double* along, const int* excluded, double* fitted,
                       float* velocity);

// The fit of the motion that ComputeMeanMeteorPath uses: FitPathVelocity at
// program start.
extern PathVelocityFit MeanPathVelocityFit;

// Allocator of the work arrays: std::malloc unless a test puts in one that
// fails.  Whatever it returns is released with std::free.
extern AllocationHook ComputeMeanMeteorPathAllocate;

// Puts the module back to its program-start state: frees the work arrays
// (the next call is a first call again) and restores MeanPathVelocityFit
// and ComputeMeanMeteorPathAllocate.
void ResetMeanMeteorPath();
