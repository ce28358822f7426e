#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "calibration/plate.h"
#include "support/case_name.h"
#include "support/plate_support.h"

namespace {

constexpr double kPi = std::numbers::pi;

// A linear camera: (xi, eta) = M (dx, dy) with xi, eta the record's standard
// coordinates (towards decreasing right ascension and declination).
struct LinearCamera {
  double ra0, de0;  // tangent point, radians (exactly representable as float)
  double cx, cy;    // plate centre, pixels
  double m11, m12, m21, m22;
  // Optional cubic terms of xi and eta (rows 7 to 10 of the plate constants).
  double xi3[4] = {0, 0, 0, 0};
  double eta3[4] = {0, 0, 0, 0};

  void Standard(double x, double y, double* xi, double* eta) const {
    const double dx = x - cx, dy = y - cy;
    const double cubic[4] = {dx * dx * dx, dx * dx * dy, dx * dy * dy, dy * dy * dy};
    *xi = m11 * dx + m12 * dy;
    *eta = m21 * dx + m22 * dy;
    for (int k = 0; k < 4; ++k) {
      *xi += xi3[k] * cubic[k];
      *eta += eta3[k] * cubic[k];
    }
  }
  // Sky position of a pixel through the textbook inverse gnomonic projection.
  textbook::SkyPosition Sky(double x, double y) const {
    double xi = 0, eta = 0;
    Standard(x, y, &xi, &eta);
    return textbook::GnomonicToSky(-xi, -eta, ra0, de0);
  }
};

LinearCamera Camera(double scaleArcmin, double rotationDeg) {
  const double s = scaleArcmin / 60.0 * kPi / 180.0;
  const double t = rotationDeg * kPi / 180.0;
  LinearCamera c{static_cast<float>(3.2), static_cast<float>(0.8), 192.0, 144.0,
                 s * std::cos(t), -s * std::sin(t), s * std::sin(t), s * std::cos(t)};
  return c;
}

// Stars at a grid of pixels, their catalogue positions from the camera.
void AddGridStars(PlateSolution* record, const LinearCamera& camera, int nx, int ny) {
  int n = 0;
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      const double x = 10.0 + i * 363.0 / (nx - 1);
      const double y = 8.0 + j * 271.0 / (ny - 1);
      const textbook::SkyPosition sky = camera.Sky(x, y);
      RefStar& star = record->RefStars[n++];
      star.X = static_cast<float>(x);
      star.Y = static_cast<float>(y);
      star.Ra = static_cast<float>(sky.ra * 12.0 / kPi);
      star.De = static_cast<float>(sky.de * 180.0 / kPi);
    }
  }
  record->NumOfRefStars = n;
}

class OrderOneFit : public testing::TestWithParam<double> {};

TEST_P(OrderOneFit, RecoversTheLinearPlate) {
  const LinearCamera camera = Camera(1.5, GetParam());
  PlatePtr record = NewClearedPlate();
  AllocatePlateConstants(record.get(), 1);
  record->CenterRa = static_cast<float>(camera.ra0);
  record->CenterDe = static_cast<float>(camera.de0);
  record->CenterOfPlateX = static_cast<float>(camera.cx);
  record->CenterOfPlateY = static_cast<float>(camera.cy);
  AddGridStars(record.get(), camera, 6, 5);

  FitPlateConstants(record.get());

  double** k = record->PlateConstants;
  const double scale = std::hypot(camera.m11, camera.m21);
  EXPECT_NEAR(k[1][1], camera.m11, 1e-5 * scale);
  EXPECT_NEAR(k[2][1], camera.m12, 1e-5 * scale);
  EXPECT_NEAR(k[1][2], camera.m21, 1e-5 * scale);
  EXPECT_NEAR(k[2][2], camera.m22, 1e-5 * scale);
  EXPECT_NEAR(k[3][1], 0.0, 1e-3 * scale);  // constant terms: well under a pixel's thousandth
  EXPECT_NEAR(k[3][2], 0.0, 1e-3 * scale);
  // The plate centre is only used when the tangent point is given.
  EXPECT_EQ(record->CenterOfPlateX, 192.0F);
  EXPECT_EQ(record->CenterOfPlateY, 144.0F);
  // The axes belong to the tangent point.
  EXPECT_NEAR(record->AxisQ[0], std::sin(camera.ra0), 1e-7);
  EXPECT_NEAR(record->AxisQ[1], -std::cos(camera.ra0), 1e-7);
  EXPECT_NEAR(record->AxisP[2], -std::cos(camera.de0), 1e-7);
  EXPECT_NEAR(record->CenterVector[2], std::sin(camera.de0), 1e-7);
}

INSTANTIATE_TEST_SUITE_P(Rotations, OrderOneFit, testing::Values(0.0, 20.0, -135.0), PrintedName());

TEST(FitPlateConstants, UnsetTangentPointComesFromSymmetricStars) {
  const LinearCamera camera = Camera(2.0, 0.0);
  PlatePtr record = NewClearedPlate();
  AllocatePlateConstants(record.get(), 1);
  const double offsets[4][2] = {{-50, 0}, {50, 0}, {0, -50}, {0, 50}};
  for (int i = 0; i < 4; ++i) {
    const double x = camera.cx + offsets[i][0], y = camera.cy + offsets[i][1];
    const textbook::SkyPosition sky = camera.Sky(x, y);
    record->RefStars[i] = RefStar{};
    record->RefStars[i].X = static_cast<float>(x);
    record->RefStars[i].Y = static_cast<float>(y);
    record->RefStars[i].Ra = static_cast<float>(sky.ra * 12.0 / kPi);
    record->RefStars[i].De = static_cast<float>(sky.de * 180.0 / kPi);
  }
  record->NumOfRefStars = 4;
  record->CenterRa = -1.0F;
  record->CenterDe = 100.0F;

  FitPlateConstants(record.get());

  EXPECT_FLOAT_EQ(record->CenterOfPlateX, 192.0F);
  EXPECT_FLOAT_EQ(record->CenterOfPlateY, 144.0F);
  EXPECT_NEAR(record->CenterRa, camera.ra0, 2e-7);
  EXPECT_NEAR(record->CenterDe, camera.de0, 2e-7);
  const double scale = camera.m11;
  EXPECT_NEAR(record->PlateConstants[1][1], scale, 1e-5 * scale);
  EXPECT_NEAR(record->PlateConstants[2][2], scale, 1e-5 * scale);
  EXPECT_NEAR(record->PlateConstants[3][1], 0.0, 1e-3 * scale);
  EXPECT_NEAR(record->PlateConstants[3][2], 0.0, 1e-3 * scale);
}

TEST(FitPlateConstants, OrderThreeRecoversADistortion) {
  // A radial distortion of k3 r^2 pixels per pixel of offset: about three
  // pixels in the corners of the frame.
  LinearCamera camera = Camera(1.5, 0.0);
  const double k3 = -2.5e-7;
  camera.xi3[0] = k3 * camera.m11;  // dx^3
  camera.xi3[2] = k3 * camera.m11;  // dx dy^2
  camera.eta3[1] = k3 * camera.m22;  // dx^2 dy
  camera.eta3[3] = k3 * camera.m22;  // dy^3
  PlatePtr record = NewClearedPlate();
  AllocatePlateConstants(record.get(), 3);
  record->CenterRa = static_cast<float>(camera.ra0);
  record->CenterDe = static_cast<float>(camera.de0);
  record->CenterOfPlateX = static_cast<float>(camera.cx);
  record->CenterOfPlateY = static_cast<float>(camera.cy);
  AddGridStars(record.get(), camera, 9, 7);

  FitPlateConstants(record.get());

  double** k = record->PlateConstants;
  const double scale = camera.m11;
  EXPECT_NEAR(k[1][1], camera.m11, 1e-4 * scale);
  EXPECT_NEAR(k[2][1], camera.m12, 1e-4 * scale);
  EXPECT_NEAR(k[1][2], camera.m21, 1e-4 * scale);
  EXPECT_NEAR(k[2][2], camera.m22, 1e-4 * scale);
  for (int term = 0; term < 4; ++term) {
    EXPECT_NEAR(k[7 + term][1], camera.xi3[term], 0.01 * std::fabs(k3 * scale)) << term;
    EXPECT_NEAR(k[7 + term][2], camera.eta3[term], 0.01 * std::fabs(k3 * scale)) << term;
  }
  // The quadratic terms are absent from the camera.
  for (int term = 4; term <= 6; ++term) {
    EXPECT_NEAR(k[term][1], 0.0, 2e-8 * scale) << term;
    EXPECT_NEAR(k[term][2], 0.0, 2e-8 * scale) << term;
  }
}

TEST(FitPlateConstants, RaisesTheFitCount) {
  const LinearCamera camera = Camera(1.5, 0.0);
  PlatePtr record = NewClearedPlate();
  AllocatePlateConstants(record.get(), 1);
  record->CenterRa = static_cast<float>(camera.ra0);
  record->CenterDe = static_cast<float>(camera.de0);
  AddGridStars(record.get(), camera, 3, 3);
  const std::uint32_t before = PlateFitCount;
  FitPlateConstants(record.get());
  EXPECT_EQ(PlateFitCount, before + 1);
}

}  // namespace
