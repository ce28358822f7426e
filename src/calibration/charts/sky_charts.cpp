#include "calibration/charts/sky_charts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "calibration/charts/star_catalog.h"
#include "calibration/drawing.h"
#include "calibration/geometry/path_frame.h"
#include "calibration/geometry/sphere.h"
#include "calibration/plate.h"
#include "common/globals.h"
#include "common/units.h"
#include "tool/console/messages.h"

namespace {

constexpr int kCameraChart = NumOfFixedCharts;  // index of the camera view in the chart table
constexpr int kNumOfCharts = NumOfFixedCharts + 1;

// A position is shown on a chart when it lies closer to the centre than
// this (just below pi/2, so that a point 90 degrees away stays off even when
// rounding brings its distance a hair under pi/2).
constexpr double kHemisphere = 1.570796326794896;
// The fixed charts' hemisphere radius in units of half the frame width (1 / 0.85).
constexpr double kFixedChartRadius = 1.1764705882352942;
// Faintest star drawn on the fixed charts, magnitudes.
constexpr double kFixedChartLimit = 4.7;
// Largest camera view size D (the sine of the half width times 180).
constexpr double kMaxViewSize = 144.0;

// A sky position, radians, by the sines and cosines the charts use.
struct SkyPoint {
  double sinRa, cosRa, sinDe, cosDe;
};

SkyPoint MakeSkyPoint(double ra, double de) {
  return {std::sin(ra), std::cos(ra), std::sin(de), std::cos(de)};
}

struct ChartCentre {
  SkyPoint at;
  double radius;  // pixels of the hemisphere's radius
};

// Module state, kept from the first successful call to the program's end.
struct SkyChartsState {
  bool pending = true;  // the next call builds the charts
  ChartCentre centres[kNumOfCharts] = {};
  float cameraScale = 0.0F;  // S, pixels per unit of the projection radius
  float cameraLimit = 0.0F;  // faintest magnitude on the camera view
};

SkyChartsState state;

std::size_t FrameBytes() {
  return static_cast<std::size_t>(ImageWidth) * static_cast<std::size_t>(ImageHeight);
}

// A diamond's radius floor(v), held to the frame's width plus height: a
// larger diamond cannot touch the frame from a centre inside it more than
// that one does.  Radii of 1 and less all draw the centre alone.
int DiamondRadius(double v) {
  const int cap = ImageWidth + ImageHeight;
  const double r = std::floor(v);
  if (!(r > 0.0)) return 0;
  return r < cap ? static_cast<int>(r) : cap;
}

// Whether chart c shows p: less than kHemisphere from its centre.  Away
// from the rim the sign of the distance's cosine decides alone (a cosine
// beyond +-1e-9 puts the distance 1e-9 rad clear of pi/2, far more than its
// rounding), which saves the arc cosine for nearly every star.
bool ChartShows(const ChartCentre& c, const SkyPoint& p) {
  const double cosDistance = c.at.cosRa * c.at.cosDe * p.cosRa * p.cosDe + c.at.sinDe * p.sinDe +
                             c.at.sinRa * c.at.cosDe * p.sinRa * p.cosDe;
  if (cosDistance > 1e-9) return true;
  if (cosDistance < -1e-9) return false;
  return AngularDistance(c.at.sinRa, c.at.cosRa, c.at.sinDe, c.at.cosDe, p.sinRa, p.cosRa, p.sinDe, p.cosDe) <
         kHemisphere;
}

// Orthographic projection about the chart's centre, north up, east left.
void ProjectOnChart(const ChartCentre& c, const SkyPoint& p, int* x, int* y) {
  const double sinRaDiff = c.at.sinRa * p.cosRa - c.at.cosRa * p.sinRa;  // sin(ac - a)
  const double cosRaDiff = p.cosRa * c.at.cosRa + p.sinRa * c.at.sinRa;  // cos(a - ac)
  *x = FloorPixel(ImageWidth / 2 + c.radius * p.cosDe * sinRaDiff);
  *y = (ImageHeight - 1) -
       FloorPixel(ImageHeight / 2 + c.radius * (p.sinDe * c.at.cosDe - p.cosDe * c.at.sinDe * cosRaDiff));
}

// A cross of two five-pixel diagonals and an open ring around it: 21 pixels.
void DrawRadiantMarker(std::uint8_t* image, int x, int y) {
  for (int t = 0; t < 5; ++t) {
    SetPixel(image, x - 2 + t, y - 2 + t, 255, 0);
    SetPixel(image, x - 2 + t, y + 2 - t, 255, 0);
  }
  for (int t = 0; t < 3; ++t) {
    SetPixel(image, x - 1 + t, y - 3, 255, 0);
    SetPixel(image, x - 1 + t, y + 3, 255, 0);
    SetPixel(image, x - 3, y - 1 + t, 255, 0);
    SetPixel(image, x + 3, y - 1 + t, 255, 0);
  }
}

// The camera view's size D, or a value that is not positive (0) when the
// settings leave none.
double CameraViewSize(const PlateSolution* plate) {
  const int f = FieldSizeDeg;
  const double base = std::sin(f * Pi / 360.0) * (180 / f);
  const double aspect = static_cast<double>(f) * ImageWidth / ImageHeight;
  if (OperationMode == 0) {
    return base * (aspect + 15.0 * ObservationDuration * std::cos(static_cast<double>(plate->CenterDe)));
  }
  return base * aspect;
}

// Fixed chart centres, radians.
constexpr double kFixedRa[NumOfFixedCharts] = {
    0.0, Pi / 2.0, 3.0 * Pi / 2.0, 0.0, 2.0 * Pi / 3.0, 4.0 * Pi / 3.0, Pi / 2.0, 3.0 * Pi / 2.0, 0.0};
constexpr double kFixedDe[NumOfFixedCharts] = {Pi / 2.0, Pi / 4.0,  Pi / 4.0,  0.0,      0.0,
                                               0.0,      -Pi / 4.0, -Pi / 4.0, -Pi / 2.0};

// The camera's centre right ascension: the field's centre at the middle of
// the observation, radians [0, 2 pi).
double CameraCentreRa(const PlateSolution* plate) {
  if (OperationMode != 0) return plate->CenterRa;
  // Only for SiderealOffset at the observation instant.
  float ra = 0.0F, de = 0.0F;
  ComputeRaDe(plate, 0.0F, 0.0F, &ra, &de, 0.0F, 0.0F, 0.0F, 0.0F);
  double a = plate->CenterRa + SiderealOffset * Pi / 12.0 + ObservationDuration * Pi / 24.0;
  a = std::fmod(a, TwoPi);
  if (a < 0.0) a += TwoPi;
  return a;
}

// Draws the stars of the open catalogue down to the camera limit.
void DrawStars(std::FILE* file, std::uint8_t* cameraView, std::uint8_t* const charts[]) {
  CatalogStar star;
  while (ReadCatalogStar(file, &star) != 0) {
    // Reading ends at the first star fainter than the limit (or without a magnitude).
    if (!(star.Magnitude <= state.cameraLimit)) break;
    const SkyPoint p = MakeSkyPoint(star.Ra * RadiansPerHour, star.De * RadiansPerDegree);
    if (star.Magnitude <= kFixedChartLimit) {
      const int radius = DiamondRadius(5.5 - star.Magnitude);
      for (int c = 0; c < NumOfFixedCharts; ++c) {
        if (!ChartShows(state.centres[c], p)) continue;
        int x = 0, y = 0;
        ProjectOnChart(state.centres[c], p, &x, &y);
        DrawDiamond(charts[c], x, y, radius, 255, 1);
      }
    }
    if (cameraView != nullptr && ChartShows(state.centres[kCameraChart], p)) {
      int x = 0, y = 0;
      ProjectOnChart(state.centres[kCameraChart], p, &x, &y);
      const int radius = DiamondRadius(static_cast<double>(state.cameraLimit) - star.Magnitude + 1.0);
      DrawDiamond(cameraView, x, y, radius, 255, 1);
    }
  }
}

int BuildCharts(const PlateSolution* plate, const ShowerEntry* showers, int showerCount,
                std::uint8_t* cameraView, std::uint8_t* cameraCopy, std::uint8_t* const charts[]) {
  if (ImageWidth <= 0 || ImageHeight <= 0) {
    ReportMessage("\nERROR: Frame size %d x %d is not positive in DrawSkyCharts.\n", ImageWidth, ImageHeight);
    return -1;
  }
  if (FieldSizeDeg < 1 || FieldSizeDeg > 180) {
    ReportMessage("\nERROR: Field size %d lies outside 1 to 180 degrees in DrawSkyCharts.\n", FieldSizeDeg);
    return -1;
  }
  if (OperationMode == 0) {
    // The unguided camera's centre is carried from the reference instant to
    // the observation through the plate constants.
    const int order = plate->OrderOfPlateConstants;
    if (plate->PlateConstants == nullptr || order < 1 || order > 3 ||
        plate->NumOfPlateConstants < PlateConstantCount(order)) {
      ReportMessage("\nERROR: The plate solution holds no plate constants in DrawSkyCharts.\n");
      return -1;
    }
    if (ObservationDate.Day == NotSet || ObservationDate.Month == NotSet || ObservationDate.Year == NotSet) {
      ReportMessage("\nERROR: The observation date is not set in DrawSkyCharts.\n");
      return -1;
    }
  }
  double viewSize = CameraViewSize(plate);
  if (!(viewSize > 0.0)) {
    ReportMessage("\nERROR: The camera view has no positive size in DrawSkyCharts.\n");
    return -1;
  }

  const double fixedRadius = (ImageWidth / 2) * kFixedChartRadius;
  for (int c = 0; c < NumOfFixedCharts; ++c) {
    state.centres[c] = {MakeSkyPoint(kFixedRa[c], kFixedDe[c]), fixedRadius};
  }
  viewSize = std::min(viewSize, kMaxViewSize);
  state.cameraLimit = CameraMagnitudeLimit(viewSize);
  state.cameraScale = static_cast<float>((ImageWidth / 2) / viewSize * 180.0);
  state.centres[kCameraChart] = {MakeSkyPoint(CameraCentreRa(plate), plate->CenterDe), state.cameraScale};

  if (cameraView != nullptr) std::memset(cameraView, 0, FrameBytes());
  for (int c = 0; c < NumOfFixedCharts; ++c) std::memset(charts[c], 0, FrameBytes());

  std::FILE* file = std::fopen(CatalogFileName, "rb");
  if (file == nullptr) return -1;
  DrawStars(file, cameraView, charts);
  std::fclose(file);

  for (int i = 0; i < showerCount; ++i) {
    const SkyPoint radiant = MakeSkyPoint(showers[i].RadiantRa, showers[i].RadiantDe);
    for (int c = 0; c < kNumOfCharts; ++c) {
      std::uint8_t* image = c < NumOfFixedCharts ? charts[c] : cameraView;
      if (image == nullptr || !ChartShows(state.centres[c], radiant)) continue;
      int x = 0, y = 0;
      ProjectOnChart(state.centres[c], radiant, &x, &y);
      DrawRadiantMarker(image, x, y);
    }
  }
  if (cameraView != nullptr) std::memcpy(cameraCopy, cameraView, FrameBytes());
  state.pending = false;
  return 0;
}

// The radiant arc of a meteor: its radiant lies on the great circle of the
// path behind the first point.  The sine of its distance follows from the
// angular velocity omega (radians per second), the first point's altitude
// h0 and the meteor's height H (km) and speed v (km/s) as omega H / (v sin
// h0).  The arc runs between the distances of a high, fast meteor (119.4 km,
// 70 km/s) and a low, slow one (88.4 km, 20 km/s), each less the path's
// length L and held to [L, pi].
constexpr int kArcPoints = 18;
constexpr int kArcValue = 32;  // added to the charts, so that crossing arcs brighten

// The distance behind the first point for X = omega k / sin h0, raised to
// the path length L and held to pi.
double ArcDistance(double x, double pathLength) {
  double theta = 0.0;
  if (x >= 1.0) {
    theta = Pi / 2.0 - pathLength;
  } else if (x <= -1.0) {
    theta = 3.0 * Pi / 2.0 - pathLength;
  } else {
    theta = std::asin(x) - pathLength;
  }
  return std::clamp(theta, pathLength, Pi);
}

// The first and last points of a meteor's mean path.
struct PathEnds {
  double ra0, de0, raN, deN;  // radians
  SkyPoint p0, pN;
};

struct Horizon {
  double siderealHours;  // local sidereal time
  double sinLat, cosLat;
};

// The sine of the altitude of (ra, de) radians.
double SinAltitude(const Horizon& horizon, double ra, double de) {
  const double hourAngle = (horizon.siderealHours - ra * HoursPerRadian) * RadiansPerHour;
  return horizon.sinLat * std::sin(de) + horizon.cosLat * std::cos(de) * std::cos(hourAngle);
}

// Draws the arc of the track's possible radiant into the nine fixed charts
// where both ends of a segment are shown and above the horizon.  Left out
// when the first point lies on the horizon (sin h0 = 0), when the first and
// last points coincide or are opposite (no single great circle), and when
// the velocity, the altitude or the points are not numbers.
void DrawRadiantArc(const PlateSolution* plate, const PathEnds& ends, float angularVelocity,
                    std::uint8_t* const charts[]) {
  const auto [ra0, de0, raN, deN, p0, pN] = ends;
  const TimeOfDay& t = ObservationTime;
  const double ut = t.Hour + t.Minute / 60.0 + t.Second / 3600.0;
  const double latitude = plate->Latitude * RadiansPerDegree;
  const Horizon horizon{plate->SiderealTime0h + ut * LocalSiderealRate, std::sin(latitude), std::cos(latitude)};

  const double sinH0 = std::sin(std::asin(std::clamp(SinAltitude(horizon, ra0, de0), -1.0, 1.0)));
  const double omega = angularVelocity * RadiansPerDegree;  // radians per second
  if (!std::isfinite(sinH0) || sinH0 == 0.0 || std::isnan(omega)) return;
  PathFrame frame;
  if (SetPathFrameThrough(ra0, de0, raN, deN, &frame) == 0) return;

  const double pathLength =
      AngularDistance(p0.sinRa, p0.cosRa, p0.sinDe, p0.cosDe, pN.sinRa, pN.cosRa, pN.sinDe, pN.cosDe);
  const double theta1 = ArcDistance(omega * 119.4 * (1.0 / 70.0) / sinH0, pathLength);
  const double theta2 = ArcDistance(omega * 88.4 * 0.05 / sinH0, pathLength);

  double l0 = 0.0, lN = 0.0, b = 0.0;
  SkyToPathFrame(&frame, ra0, de0, &l0, &b);
  SkyToPathFrame(&frame, raN, deN, &lN, &b);
  if (l0 < 0.0) l0 += TwoPi;
  if (lN < 0.0) lN += TwoPi;
  if (std::fabs(l0 - lN) > Pi) (l0 < lN ? l0 : lN) += TwoPi;
  // Away from the last point: backwards along the frame's equator.
  const double away = l0 <= lN ? -1.0 : 1.0;

  SkyPoint points[kArcPoints];
  bool above[kArcPoints];
  for (int j = 0; j < kArcPoints; ++j) {
    const double longitude = l0 + away * (theta1 + j * (theta2 - theta1) / (kArcPoints - 1));
    double ra = 0.0, de = 0.0;
    PathFrameToSky(&frame, longitude, 0.0, &ra, &de);
    points[j] = MakeSkyPoint(ra, de);
    above[j] = SinAltitude(horizon, ra, de) > 0.0;
  }
  for (int j = 0; j + 1 < kArcPoints; ++j) {
    if (!above[j] || !above[j + 1]) continue;
    for (int c = 0; c < NumOfFixedCharts; ++c) {
      const ChartCentre& centre = state.centres[c];
      if (!ChartShows(centre, points[j]) || !ChartShows(centre, points[j + 1])) continue;
      int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      ProjectOnChart(centre, points[j], &x0, &y0);
      ProjectOnChart(centre, points[j + 1], &x1, &y1);
      DrawLineArrow(charts[c], x0, y0, x1, y1, kArcValue, 0, 1);
    }
  }
}

// Draws the arrow from p0 to pN into `image` when chart c shows both ends.
void DrawPathArrow(int c, const SkyPoint& p0, const SkyPoint& pN, std::uint8_t* image) {
  const ChartCentre& centre = state.centres[c];
  if (!ChartShows(centre, p0) || !ChartShows(centre, pN)) return;
  int x0 = 0, y0 = 0, xN = 0, yN = 0;
  ProjectOnChart(centre, p0, &x0, &y0);
  ProjectOnChart(centre, pN, &xN, &yN);
  DrawLineArrow(image, x0, y0, xN, yN, 255, 1, 0);
}

void AddMeteor(const PlateSolution* plate, const MeteorTrack* track, std::uint8_t* cameraView,
               std::uint8_t* cameraCopy, std::uint8_t* const charts[]) {
  if (track == nullptr || track->NumOfPoints < 1 || track->NumOfPoints > MaxMeteorPoints) return;
  const int last = track->NumOfPoints - 1;
  PathEnds ends;
  ends.ra0 = track->MeanRa[0] * RadiansPerHour;
  ends.de0 = track->MeanDe[0] * RadiansPerDegree;
  ends.raN = track->MeanRa[last] * RadiansPerHour;
  ends.deN = track->MeanDe[last] * RadiansPerDegree;
  ends.p0 = MakeSkyPoint(ends.ra0, ends.de0);
  ends.pN = MakeSkyPoint(ends.raN, ends.deN);
  for (int c = 0; c < NumOfFixedCharts; ++c) DrawPathArrow(c, ends.p0, ends.pN, charts[c]);
  if (cameraView != nullptr) {
    DrawPathArrow(kCameraChart, ends.p0, ends.pN, cameraView);
    DrawPathArrow(kCameraChart, ends.p0, ends.pN, cameraCopy);
  }
  DrawRadiantArc(plate, ends, track->AngularVelocity, charts);
}

}  // namespace

float CameraMagnitudeLimit(double viewSize) {
  constexpr struct {
    double above;
    float limit;
  } kLimits[] = {{100.0, 4.7F}, {65.0, 5.0F}, {50.0, 5.5F}, {40.0, 6.0F},
                 {30.0, 6.5F},  {25.0, 7.0F}, {20.0, 7.5F}};
  for (const auto& step : kLimits) {
    if (viewSize > step.above) return step.limit;
  }
  return 8.0F;
}

int DrawSkyCharts(const PlateSolution* plate, const MeteorTrack* track, const ShowerEntry* showers,
                  int showerCount, std::uint8_t* cameraView, std::uint8_t* cameraCopy,
                  std::uint8_t* const charts[NumOfFixedCharts]) {
  if (state.pending) return BuildCharts(plate, showers, showerCount, cameraView, cameraCopy, charts);
  AddMeteor(plate, track, cameraView, cameraCopy, charts);
  return 0;
}

void ResetSkyCharts() { state = SkyChartsState{}; }
