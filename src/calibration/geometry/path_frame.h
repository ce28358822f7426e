// The frame of a meteor's great circle: equatorial coordinates turned so
// that the circle's pole lies on the frame's z axis and the circle is the
// frame's equator.  Positions along the path are then frame longitudes
// (growing in the sense of the pole, right-handed) and the distance from
// the circle is the frame latitude.
//
// The turn is fixed by two angles: b, minus the pole's right ascension (a
// turn about the celestial z axis that brings the pole to right ascension
// 0), then c, the pole's distance from the north celestial pole (a turn
// about the new y axis that brings it to the z axis).  Into the frame:
//   X' = cos b x - sin b y,    Y' = sin b x + cos b y,
//   X'' = cos c X' - sin c z,  Z'' = sin c X' + cos c z,  Y'' = Y'.
// Out of it the two turns are undone in the reverse order.
//
// A pole without a direction (the zero vector, as from coinciding points)
// gives the fallback frame b = 0, c = pi: the pole at the south celestial
// pole and the celestial equator as the circle, the frame longitude being
// pi minus the right ascension.  A pole at z = +-1 is a valid pole.
//
// Angles are radians; vectors are double-precision 3-vectors in the order
// x, y, z, with the unit vector of (alpha, delta) being
// (cos alpha cos delta, sin alpha cos delta, sin delta).
#pragma once

struct PathFrame {
  double B;  // minus the pole's right ascension, radians [-pi, pi]
  double C;  // the pole's distance from the north celestial pole, radians [0, pi]
  double CosB, SinB, CosC, SinC;
};

// pole: direction of the circle's pole, of any length (it is normalised
// here); frame: out.  Returns 1 for a frame about the pole, 0 when the pole
// is the zero vector or not finite, which gives the fallback frame.
int SetPathFrame(const double pole[3], PathFrame* frame);

// ra0, de0: first point; ra1, de1: second point (radians); frame: out.  The
// frame of the great circle from the first point to the second, its pole
// u0 x u1, so that the frame longitude grows from the first point to the
// second along the shorter arc.  Returns 1, or 0 (with the fallback frame)
// when their cross product is zero (equal, or exactly opposite, points).
int SetPathFrameThrough(double ra0, double de0, double ra1, double de1, PathFrame* frame);

// frame: as set above; v: equatorial vector; out: the same vector in the
// frame (X'', Y'', Z'').  out may be v.
void ToPathFrame(const PathFrame* frame, const double v[3], double out[3]);

// frame: as set above; f: frame vector (X'', Y'', Z''); out: the same
// vector in equatorial coordinates.  out may be f.
void FromPathFrame(const PathFrame* frame, const double f[3], double out[3]);

// f: frame vector, need not be unit; longitude: out, frame longitude,
// radians [-pi, pi], 0 for a vector on the z axis; latitude: out, frame
// latitude, radians [-pi/2, pi/2].
void PathFrameAngles(const double f[3], double* longitude, double* latitude);

// frame: as set above; ra, de: equatorial, radians; longitude, latitude:
// out, frame coordinates, radians as PathFrameAngles gives them.
void SkyToPathFrame(const PathFrame* frame, double ra, double de, double* longitude, double* latitude);

// frame: as set above; longitude, latitude: frame coordinates, radians;
// ra: out, right ascension, radians [0, 2 pi); de: out, declination,
// radians [-pi/2, pi/2].
void PathFrameToSky(const PathFrame* frame, double longitude, double latitude, double* ra, double* de);
