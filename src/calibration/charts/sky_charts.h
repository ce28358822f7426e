// Star charts on which the meteors of a night are collected: nine fixed
// orthographic charts that together cover the whole sky and an optional
// camera view centred on the camera's field.
//
// Every chart is a byte image of ImageWidth x ImageHeight pixels, white
// marks (255) on black, north up and east to the left.  A sky position is
// shown on a chart only when it lies less than 90 degrees from the chart's
// centre.  Fixed chart c (0 to 8) is centred on
//   0: the north pole        1: 6 h, +45 deg     2: 18 h, +45 deg
//   3: 0 h, 0 deg            4: 8 h, 0 deg       5: 16 h, 0 deg
//   6: 6 h, -45 deg          7: 18 h, -45 deg    8: the south pole
// with the hemisphere's radius (ImageWidth / 2) / 0.85 pixels; the camera
// view is centred on the camera's field at the middle of the observation.
#pragma once

#include <cstdint>

#include "calibration/calibration.h"
#include "calibration/shower_entry.h"

inline constexpr int NumOfFixedCharts = 9;

// plate: calibrated PlateSolution (read only); track: the meteor that a later
// call adds (its NumOfPoints, the first and last MeanRa (hours) and MeanDe
// (degrees), AngularVelocity (degrees per second)); showers: showerCount
// active showers (RadiantRa, RadiantDe, radians); cameraView: byte image of
// the camera view, or nullptr for none; cameraCopy: byte image that receives
// a copy of the camera view and its arrows, unused without a camera view;
// charts: the nine fixed charts' byte images, indexed as above.
//
// The first call builds the charts: it clears them, draws the catalogue
// stars of "refstars.tyc" (current directory) down to magnitude 4.7 as
// filled diamonds on the fixed charts and down to the camera's limit on the
// camera view, marks every shower's radiant, copies the camera view and
// ignores the track.  The camera's centre, scale and limit follow from the
// plate, OperationMode, FieldSizeDeg (1 to 180), the frame size and
// ObservationDuration (hours) at this call and never change afterwards.
// Every later call adds the track's mean path as an arrow (tick at the first
// point, head at the last) on each chart that shows both ends, camera view
// and copy included, and the arc on which its radiant can lie, additively
// in grey (32), on the fixed charts where it is above the horizon at
// ObservationTime (plate's Latitude, degrees, and SiderealTime0h, hours).
// A later call whose NumOfPoints lies outside 1 to MaxMeteorPoints draws
// nothing.
//
// Returns 0, or -1 when the first call fails: without the catalogue (the
// images are then cleared), or, with an "ERROR: " message and nothing
// cleared, for a frame size or FieldSizeDeg out of range, a camera view
// size that is not positive, or an unguided camera (OperationMode 0) whose
// plate holds no plate constants or whose ObservationDate is not set.
// After a failed first call the next call is a first call again.
int DrawSkyCharts(const PlateSolution* plate, const MeteorTrack* track, const ShowerEntry* showers,
                  int showerCount, std::uint8_t* cameraView, std::uint8_t* cameraCopy,
                  std::uint8_t* const charts[NumOfFixedCharts]);

// viewSize: the camera view's size D, at most 144.  Returns the faintest
// magnitude drawn on the camera view: 4.7 above 100, 5.0 above 65, 5.5
// above 50, 6.0 above 40, 6.5 above 30, 7.0 above 25, 7.5 above 20, else 8.0.
float CameraMagnitudeLimit(double viewSize);

// Puts the sky charts back to program start (for tests and benchmarks: the
// next DrawSkyCharts call is a first call again).
void ResetSkyCharts();
