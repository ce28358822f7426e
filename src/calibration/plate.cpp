#include "calibration/plate.h"

#include <cmath>
#include <cstring>

#include "calibration/geometry/least_squares.h"
#include "calibration/geometry/sphere.h"
#include "common/globals.h"
#include "common/units.h"
#include "tool/console/messages.h"

std::uint32_t PlateFitCount = 0;

namespace {

// Rate of a drifting camera's frame per sidereal hour of the sky, per unit
// of DriftCorrection[2] (1 / 15.042).
constexpr double kDriftRateFactor = 0.066480521207286258;

// Terms 1 .. (3, 6 or 10) of the plate polynomial for the pixel offsets
// (dx, dy) into u[1..]: dx, dy, 1, dx^2, dx dy, dy^2, dx^3, dx^2 dy, dx dy^2, dy^3.
void PlateTerms(double dx, double dy, int order, double* u) {
  u[1] = dx;
  u[2] = dy;
  u[3] = 1.0;
  if (order > 1) {
    u[4] = dx * dx;
    u[5] = dx * dy;
    u[6] = dy * dy;
  }
  if (order > 2) {
    u[7] = dx * dx * dx;
    u[8] = dx * dx * dy;
    u[9] = dx * dy * dy;
    u[10] = dy * dy * dy;
  }
}

// Sets AxisP and AxisQ of the tangent point (CenterRa, CenterDe).
void SetProjectionAxes(PlateSolution* record) {
  const double a0 = record->CenterRa;
  const double d0 = record->CenterDe;
  record->AxisP[0] = static_cast<float>(std::cos(a0) * std::sin(d0));
  record->AxisP[1] = static_cast<float>(std::sin(a0) * std::sin(d0));
  record->AxisP[2] = static_cast<float>(-std::cos(d0));
  record->AxisQ[0] = static_cast<float>(std::sin(a0));
  record->AxisQ[1] = static_cast<float>(-std::cos(a0));
  record->AxisQ[2] = 0.0F;
}

// Unit vector of a star's catalogue position (RA hours, Dec degrees).
void StarVector(const RefStar& star, float v[3]) {
  SphericalToVector(static_cast<float>(star.Ra * Pi / 12.0), static_cast<float>(star.De * Pi / 180.0), v);
}

// Takes the tangent point from the normalised sum of the stars' directions
// and the plate centre from their mean pixel position.
void DeriveTangentPoint(PlateSolution* record) {
  double sum[3] = {0.0, 0.0, 0.0};
  double sumX = 0.0;
  double sumY = 0.0;
  for (std::int32_t i = 0; i < record->NumOfRefStars; ++i) {
    const RefStar& star = record->RefStars[i];
    float v[3];
    StarVector(star, v);
    sum[0] += v[0];
    sum[1] += v[1];
    sum[2] += v[2];
    sumX += star.X;
    sumY += star.Y;
  }
  const double length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
  for (int k = 0; k < 3; ++k) record->CenterVector[k] = static_cast<float>(sum[k] / length);
  VectorToSpherical(record->CenterVector, &record->CenterRa, &record->CenterDe);
  record->CenterOfPlateX = static_cast<float>(sumX / record->NumOfRefStars);
  record->CenterOfPlateY = static_cast<float>(sumY / record->NumOfRefStars);
}

// The date and time settings from which the cached sidereal hours were
// computed, as they stand: a conversion compares them byte for byte, which
// costs less than building and comparing two instants on every call.
struct TimeSettings {
  DayMonthYear observationDate;
  TimeOfDay observationTime;
  YearMonthDay referenceDate;
  WholeTimeOfDay referenceTime;
};
static_assert(sizeof(TimeSettings) == 12 * sizeof(std::int32_t), "compared byte for byte");

// Module state: caches that spare repeated work between calls.
struct PlateState {
  // The sidereal hours between the instants of the last settings seen:
  // ComputeRaDe runs once per pixel of a frame (the calibration grid, the
  // catalogue's scale maps, a caller's own loops) with the same ones.
  bool siderealValid = false;
  TimeSettings settings{};
  double siderealHours = 0.0;
  // The drift frame angles of the last call and their sines and cosines.
  bool driftValid = false;
  float a = 0.0F, b = 0.0F;
  float sinA = 0.0F, cosA = 1.0F, sinB = 0.0F, cosB = 1.0F;
};
PlateState state;

// The sidereal hours between the instants of new settings, kept in the cache.
double RefreshSiderealHours(const TimeSettings& settings) {
  state.siderealHours = SiderealHoursBetween(ReferenceInstant(), ObservationInstant());
  state.settings = settings;
  state.siderealValid = true;
  return state.siderealHours;
}

// Sidereal hours from the reference instant to the observation instant of
// the shared settings; the test for the cached settings is inlined into
// every conversion.
inline double SiderealHoursSinceReference() {
  const TimeSettings now{ObservationDate, ObservationTime, ReferenceDate, ReferenceTime};
  if (state.siderealValid && std::memcmp(&now, &state.settings, sizeof now) == 0) return state.siderealHours;
  return RefreshSiderealHours(now);
}

// The two stages of PixelToSky, inlined into both public functions:
// ComputeRaDe runs once per pixel of a frame, and it asks for the sidereal
// hours only between the stages, as the transfer needs them.

// The position of pixel (x, y), less the offsets, at the reference instant:
// ra hours, de degrees.
[[gnu::always_inline]] inline void PlatePosition(const PlateSolution* record, float x, float y, float xOffset,
                                                 float yOffset, float raOffset, float deOffset, float* ra,
                                                 float* de) {
  const double dx = (static_cast<double>(x) - xOffset) - record->CenterOfPlateX;
  const double dy = (static_cast<double>(y) - yOffset) - record->CenterOfPlateY;
  const double* const* k = record->PlateConstants;
  const int order = record->OrderOfPlateConstants;

  double xi = k[1][1] * dx + k[2][1] * dy + k[3][1];
  double eta = k[1][2] * dx + k[2][2] * dy + k[3][2];
  if (order > 1) {
    const double dxx = dx * dx, dxy = dx * dy, dyy = dy * dy;
    xi += k[4][1] * dxx + k[5][1] * dxy + k[6][1] * dyy;
    eta += k[4][2] * dxx + k[5][2] * dxy + k[6][2] * dyy;
    if (order > 2) {
      const double dxxx = dxx * dx, dxxy = dxx * dy, dxyy = dx * dyy, dyyy = dyy * dy;
      xi += k[7][1] * dxxx + k[8][1] * dxxy + k[9][1] * dxyy + k[10][1] * dyyy;
      eta += k[7][2] * dxxx + k[8][2] * dxxy + k[9][2] * dxyy + k[10][2] * dyyy;
    }
  }

  const double norm = 1.0 / std::sqrt(1.0 + xi * xi + eta * eta);
  float v[3];
  for (int i = 0; i < 3; ++i) {
    v[i] = static_cast<float>((record->CenterVector[i] + xi * record->AxisQ[i] + eta * record->AxisP[i]) *
                              norm);
  }
  float alpha = 0.0F;
  float delta = 0.0F;
  VectorToSpherical(v, &alpha, &delta);
  *ra = static_cast<float>(alpha * 12.0 / Pi - raOffset / 900.0);
  *de = static_cast<float>(delta * 180.0 / Pi - deOffset / 60.0);
}

// mode: not 1 (guided); s: sidereal hours from the reference instant;
// drift: DriftCorrection a, b, c; ra, de: in/out, hours and degrees.
// Carries a position from the reference to the observation instant and
// wraps the right ascension into [0, 24).
[[gnu::always_inline]] inline void CarryPosition(std::int32_t mode, double s, const float* drift, float* ra,
                                                 float* de) {
  float r = *ra;
  float d = *de;
  if (mode == 0) {
    r = static_cast<float>(r + s);
  } else {
    // Drifting (and anything not unguided or guided): the camera turns in a
    // frame of its own at c/15.042 of the sky's rate.
    const float a = drift[0];
    const float b = drift[1];
    const float rate = drift[2];
    RotateDriftFrame(r, d, a, b, 0, &r, &d);
    r = static_cast<float>(r - rate * s * kDriftRateFactor);
    RotateDriftFrame(r, d, a, b, 1, &r, &d);
    r = static_cast<float>(r + s);
  }
  if (r < 0.0F) r = static_cast<float>(r + 24.0 * std::ceil(-r / 24.0));
  if (r >= 24.0F) r = static_cast<float>(r - 24.0 * std::floor(r / 24.0));
  *ra = r;
  *de = d;
}

}  // namespace

void FitPlateConstants(PlateSolution* record) {
  const int nc = record->NumOfPlateConstants;
  const int order = record->OrderOfPlateConstants;
  double** normal = AllocMatrix(1, nc, 1, nc);
  double* u = AllocDoubleVector(0, nc + 2);
  if (normal == nullptr || u == nullptr) {
    FormatMessage("\nERROR: Could not allocate memory in FitPlateConstants.\n");
    PrintMessage();
    EndProgram(-1);
  }

  if (record->CenterRa == -1.0F && record->CenterDe == 100.0F) {
    DeriveTangentPoint(record);
  } else {
    SphericalToVector(record->CenterRa, record->CenterDe, record->CenterVector);
  }
  SetProjectionAxes(record);

  double** constants = record->PlateConstants;
  for (int i = 1; i <= nc; ++i) {
    for (int j = 1; j <= nc; ++j) normal[i][j] = 0.0;
    constants[i][1] = 0.0;
    constants[i][2] = 0.0;
  }

  const float* c = record->CenterVector;
  const float* p = record->AxisP;
  const float* q = record->AxisQ;
  for (std::int32_t s = 0; s < record->NumOfRefStars; ++s) {
    const RefStar& star = record->RefStars[s];
    PlateTerms(static_cast<double>(star.X) - record->CenterOfPlateX,
               static_cast<double>(star.Y) - record->CenterOfPlateY, order, u);
    float v[3];
    StarVector(star, v);
    const double vc = DotProduct(v, c);
    u[nc + 1] = DotProduct(v, q) / vc;  // xi
    u[nc + 2] = DotProduct(v, p) / vc;  // eta
    // The normal matrix is symmetric and u[i] u[j] == u[j] u[i] exactly, so
    // the lower triangle is copied from the upper one after the loop.
    for (int i = 1; i <= nc; ++i) {
      for (int j = i; j <= nc; ++j) normal[i][j] += u[i] * u[j];
      constants[i][1] += u[i] * u[nc + 1];
      constants[i][2] += u[i] * u[nc + 2];
    }
  }
  for (int i = 2; i <= nc; ++i) {
    for (int j = 1; j < i; ++j) normal[i][j] = normal[j][i];
  }

  GAUSSJ(normal, nc, constants, 2);
  ++PlateFitCount;

  FreeDoubleVector(u, 0, nc + 2);
  FreeMatrix(normal, 1, nc, 1, nc);
}

SkyTransfer CurrentSkyTransfer() {
  SkyTransfer transfer{OperationMode, 0.0, {DriftCorrection[0], DriftCorrection[1], DriftCorrection[2]}};
  if (transfer.Mode != 1) transfer.SiderealHours = SiderealHoursSinceReference();
  return transfer;
}

void PixelToSky(const PlateSolution* record, float x, float y, float xOffset, float yOffset, float raOffset,
                float deOffset, const SkyTransfer& transfer, float* ra, float* de) {
  PlatePosition(record, x, y, xOffset, yOffset, raOffset, deOffset, ra, de);
  if (transfer.Mode != 1) CarryPosition(transfer.Mode, transfer.SiderealHours, transfer.Drift, ra, de);
}

void ComputeRaDe(const PlateSolution* record, float x, float y, float* ra, float* de, float xOffset,
                 float yOffset, float raOffset, float deOffset) {
  PlatePosition(record, x, y, xOffset, yOffset, raOffset, deOffset, ra, de);
  if (OperationMode == 1) return;
  const double s = SiderealHoursSinceReference();
  SiderealOffset = s;
  CarryPosition(OperationMode, s, DriftCorrection, ra, de);
}

void RotateDriftFrame(float ra, float de, float a, float b, int direction, float* raOut,
                      float* deOut) {
  if (!state.driftValid || a != state.a || b != state.b) {
    const double angleA = a * Pi / 180.0;
    const double angleB = b * Pi / 180.0;
    state.sinA = static_cast<float>(std::sin(angleA));
    state.cosA = static_cast<float>(std::cos(angleA));
    state.sinB = static_cast<float>(std::sin(angleB));
    state.cosB = static_cast<float>(std::cos(angleB));
    state.a = a;
    state.b = b;
    state.driftValid = true;
  }
  const double sinA = state.sinA, cosA = state.cosA;
  const double sinB = state.sinB, cosB = state.cosB;

  float v[3];
  SphericalToVector(static_cast<float>(ra * Pi / 12.0), static_cast<float>(de * Pi / 180.0), v);
  const double x = v[0], y = v[1], z = v[2];
  if (direction == 0) {
    // A turn by A about the z axis, then by B about the y axis.
    const float x1 = static_cast<float>(x * cosA - y * sinA);
    v[1] = static_cast<float>(x * sinA + y * cosA);
    v[0] = static_cast<float>(x1 * cosB + z * sinB);
    v[2] = static_cast<float>(z * cosB - x1 * sinB);
  } else {
    // The exact inverse: back by B about y, then back by A about z.
    const float x1 = static_cast<float>(x * cosB - z * sinB);
    v[2] = static_cast<float>(x * sinB + z * cosB);
    v[0] = static_cast<float>(x1 * cosA + y * sinA);
    v[1] = static_cast<float>(y * cosA - x1 * sinA);
  }

  float alpha = 0.0F;
  float delta = 0.0F;
  VectorToSpherical(v, &alpha, &delta);
  *raOut = static_cast<float>(alpha * HoursPerRadian);
  *deOut = static_cast<float>(delta * DegreesPerRadian);
}

void ResetPlate() { state = PlateState{}; }
