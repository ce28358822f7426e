#include "calibration/sky_to_pixel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "calibration/plate.h"
#include "common/globals.h"
#include "support/case_name.h"
#include "support/catalog_file.h"
#include "support/pal_frame_test.h"
#include "support/plate_support.h"
#include "support/sky_to_pixel_support.h"
#include "support/synthetic_camera.h"
#include "support/wcs_camera.h"

namespace {

constexpr double kPi = std::numbers::pi;
// Sidereal hours per solar hour (ratio of sidereal to solar time).
constexpr double kSiderealRate = 1.0027378030920162232;
constexpr int kWidth = 384;
constexpr int kHeight = 288;

struct Pixel {
  float x, y;
};

Pixel Query(const PlateSolution* record, int subsample, double raHours, double deDeg) {
  const double a = raHours * kPi / 12.0;
  const double d = deDeg * kPi / 180.0;
  Pixel p{0.0F, 0.0F};
  ComputeXY(record, subsample, static_cast<float>(raHours), static_cast<float>(std::sin(a)),
            static_cast<float>(std::cos(a)), static_cast<float>(deDeg), static_cast<float>(std::sin(d)),
            static_cast<float>(std::cos(d)), &p.x, &p.y);
  return p;
}

// ComputeXY of the star that camera g sees at pixel (x, y) at the reference
// instant (the textbook projection).
Pixel QueryStarAt(const PlateSolution* record, const CameraGeometry& g, double x, double y) {
  const textbook::SkyPosition star = CameraPixelToSky(g, x, y);
  return Query(record, 0, star.ra * 12.0 / kPi, star.de * 180.0 / kPi);
}

// Independent inversion of ComputeRaDe by Newton's method from (x0, y0):
// the residual is the star's offset from the pixel's position in the
// tangent plane about the star; the Jacobian comes from central
// differences.  False when it does not converge.
bool InvertComputeRaDe(const PlateSolution* record, double raHours, double deDeg, double x0, double y0,
                       double* x, double* y) {
  const double a = raHours * kPi / 12.0;
  const double d = deDeg * kPi / 180.0;
  auto residual = [&](double px, double py, double* u, double* v) {
    float ra = 0.0F, de = 0.0F;
    ComputeRaDe(record, static_cast<float>(px), static_cast<float>(py), &ra, &de, 0, 0, 0, 0);
    textbook::SkyToGnomonic(ra * kPi / 12.0, de * kPi / 180.0, a, d, u, v);
  };
  double px = x0, py = y0;
  for (int iteration = 0; iteration < 40; ++iteration) {
    const double h = 0.5;
    double u = 0, v = 0, u1 = 0, v1 = 0, u2 = 0, v2 = 0, u3 = 0, v3 = 0, u4 = 0, v4 = 0;
    residual(px, py, &u, &v);
    residual(px + h, py, &u1, &v1);
    residual(px - h, py, &u2, &v2);
    residual(px, py + h, &u3, &v3);
    residual(px, py - h, &u4, &v4);
    const double jxx = (u1 - u2) / (2 * h), jxy = (u3 - u4) / (2 * h);
    const double jyx = (v1 - v2) / (2 * h), jyy = (v3 - v4) / (2 * h);
    const double det = jxx * jyy - jxy * jyx;
    if (det == 0.0) return false;
    const double dx = -(jyy * u - jxy * v) / det;
    const double dy = -(-jyx * u + jxx * v) / det;
    px += dx;
    py += dy;
    if (std::fabs(dx) + std::fabs(dy) < 1e-3) {
      *x = px;
      *y = py;
      return true;
    }
  }
  return false;
}

bool InsideTable(double x, double y) { return x >= 0.0 && x <= kWidth - 1 && y >= 0.0 && y <= kHeight - 1; }

class SkyToPixelTest : public PalFrameTest {
 protected:
  // The camera's record, and FieldSizeDeg from its geometry.
  static PlatePtr Calibrate(const CameraGeometry& g) {
    FieldSizeDeg = CameraFieldSizeDeg(g, kWidth, kHeight);
    return MakeSyntheticCamera(g);
  }

  // An unguided camera whose reference instant is 2021-08-12 20:00:00 UT,
  // observed `hoursLater` hours after it.
  static void Unguided(int hoursLater) {
    OperationMode = 0;
    ReferenceDate = {2021, 8, 12};
    ReferenceTime = {20, 0, 0};
    ObservationDate = {12, 8, 2021};
    ObservationTime = {20 + hoursLater, 0, 0.0F};
  }

  static std::vector<TestStar> BrightStars() {
    std::vector<TestStar> stars = ReadTestCatalog(TestDataPath("bright_stars.tyc"));
    EXPECT_EQ(stars.size(), 9096U);
    return stars;
  }
};

// ---------------------------------------------------------------------------
// ComputeXY inverts ComputeRaDe over the bright-star catalogue.

struct InversionCase {
  int order;
  int mode;       // OperationMode: 0 unguided (one hour after the reference), 1 guided
  int subsample;  // 0 whole pixels, 1 fifths
  friend std::ostream& operator<<(std::ostream& out, const InversionCase& c) {
    return out << "order " << c.order << (c.mode == 0 ? " unguided" : " guided")
               << (c.subsample != 0 ? " fifths" : " whole");
  }
};

class InversionTest : public SkyToPixelTest, public testing::WithParamInterface<InversionCase> {};

TEST_P(InversionTest, EveryStarInTheFrameLandsWithinOneTableStepOfTheIndependentInversion) {
  const InversionCase c = GetParam();
  const CameraGeometry g = WideFieldCamera(c.order);
  const PlatePtr record = Calibrate(g);
  if (c.mode == 0) {
    Unguided(1);
  } else {
    OperationMode = 1;
  }
  // The sky turned by this many hours since the reference instant.
  const double turned = c.mode == 0 ? 1.0 * kSiderealRate : 0.0;
  const double step = c.subsample != 0 ? 0.2 : 1.0;
  const CameraGeometry linear = WideFieldCamera(1);
  WcsTanCamera wcs(linear);  // the exact camera for order 1, a start for Newton at order 3

  const std::vector<TestStar> stars = BrightStars();
  std::vector<Pixel> cold;
  struct InFrame {
    std::size_t index;  // of the star
    double x, y;        // its independent pixel
  };
  std::vector<InFrame> inFrame;
  int inside = 0;
  int outside = 0;
  for (const TestStar& star : stars) {
    const Pixel p = Query(record.get(), c.subsample, star.raHours, star.deDeg);
    cold.push_back(p);
    EXPECT_NEAR(p.x / step, std::round(p.x / step), 1e-3);
    EXPECT_NEAR(p.y / step, std::round(p.y / step), 1e-3);

    // The independent pixel; stars far from the frame (or behind the
    // camera) by the order-1 part alone.
    double ex = 0.0, ey = 0.0;
    bool far = !wcs.SkyToPixel(star.raHours - turned, star.deDeg, &ex, &ey);
    if (!far && c.order == 3) {
      far = ex < -60 || ex > kWidth + 60 || ey < -60 || ey > kHeight + 60;
      if (!far) {
        ASSERT_TRUE(InvertComputeRaDe(record.get(), star.raHours, star.deDeg, ex, ey, &ex, &ey));
      }
    }
    const std::string where = "star at " + std::to_string(star.raHours) + " h " + std::to_string(star.deDeg);
    if (!far && InsideTable(ex, ey)) {
      ++inside;
      inFrame.push_back({cold.size() - 1, ex, ey});
      EXPECT_NEAR(p.x, ex, step) << where;
      EXPECT_NEAR(p.y, ey, step) << where;
    } else if (far || ex < -3.0 || ex > kWidth - 1 + 3.0 || ey < -3.0 || ey > kHeight - 1 + 3.0) {
      // More than two pixels' worth outside: pushed beyond the nearest edge.
      ++outside;
      EXPECT_FALSE(InsideTable(p.x, p.y)) << where;
    }
  }
  EXPECT_GT(inside, 300);
  EXPECT_GT(outside, 8000);

  // Warm start grids, each cell starting from its last answer: the same
  // answers for the stars in the frame.  Near the frame's edges the
  // gnomonic scale differs along and across the radius, so two neighbouring
  // table points can both end the search (no axis neighbour nearer); which
  // one is reached depends on the start.  Both are then within the step.
  int differing = 0;
  for (const InFrame& s : inFrame) {
    const Pixel p = Query(record.get(), c.subsample, stars[s.index].raHours, stars[s.index].deDeg);
    if (p.x == cold[s.index].x && p.y == cold[s.index].y) continue;
    ++differing;
    EXPECT_NEAR(p.x, s.x, step) << "star " << s.index;
    EXPECT_NEAR(p.y, s.y, step) << "star " << s.index;
  }
  EXPECT_LE(differing, inside / 50);
}

INSTANTIATE_TEST_SUITE_P(OrdersMountsSteps, InversionTest,
                         testing::Values(InversionCase{1, 0, 0}, InversionCase{1, 1, 0},
                                         InversionCase{1, 0, 1}, InversionCase{1, 1, 1},
                                         InversionCase{3, 0, 0}, InversionCase{3, 1, 0},
                                         InversionCase{3, 0, 1}, InversionCase{3, 1, 1}),
                         PrintedName());

TEST_F(SkyToPixelTest, AStarAtTheTabulatedPositionOfAWholePixelIsPlacedOnThatPixel) {
  const PlatePtr record = Calibrate(WideFieldCamera(3));
  Unguided(2);
  for (const Pixel pixel : {Pixel{0, 0}, Pixel{383, 287}, Pixel{0, 287}, Pixel{100, 50}, Pixel{250, 200}}) {
    float ra = 0.0F, de = 0.0F;
    ComputeRaDe(record.get(), pixel.x, pixel.y, &ra, &de, 0, 0, 0, 0);
    const Pixel p = Query(record.get(), 0, ra, de);
    EXPECT_EQ(p.x, pixel.x);
    EXPECT_EQ(p.y, pixel.y);
  }
}

// ---------------------------------------------------------------------------
// Stars outside the frame.

struct PushCase {
  double x, y;  // the star's pixel in the camera's geometry, outside (or just at) the frame
  friend std::ostream& operator<<(std::ostream& out, const PushCase& c) {
    return out << "pixel " << c.x << "," << c.y;
  }
};

class PushTest : public SkyToPixelTest, public testing::WithParamInterface<PushCase> {};

// The expectation comes from a brute-force search of the textbook camera
// over all whole pixels for the nearest one, then the rule: an edge point
// further than 2 FieldSizeDeg / ImageHeight degrees from the star moves
// outwards by floor(d ImageHeight / FieldSizeDeg) pixels, 0.707 of that
// along each axis beyond a corner.
TEST_P(PushTest, AStarOutsideIsPushedBeyondTheNearestEdgeByItsDistance) {
  const CameraGeometry g = WideFieldCamera(1);
  const PlatePtr record = Calibrate(g);
  OperationMode = 1;
  const textbook::SkyPosition star = CameraPixelToSky(g, GetParam().x, GetParam().y);

  int bestColumn = 0, bestRow = 0;
  double best = 1e9;
  for (int r = 0; r < kHeight; ++r) {
    for (int c = 0; c < kWidth; ++c) {
      const textbook::SkyPosition point = CameraPixelToSky(g, c, r);
      const double d = textbook::SeparationDeg(star.ra, star.de, point.ra, point.de);
      if (d < best) {
        best = d;
        bestColumn = c;
        bestRow = r;
      }
    }
  }
  double ex = bestColumn, ey = bestRow;
  if (best > 2.0 * FieldSizeDeg / kHeight) {
    const bool onColumn = bestColumn == 0 || bestColumn == kWidth - 1;
    const bool onRow = bestRow == 0 || bestRow == kHeight - 1;
    const double n = std::floor(best * (onColumn && onRow ? 0.707 : 1.0) * kHeight / FieldSizeDeg);
    ex += bestColumn == 0 ? -n : bestColumn == kWidth - 1 ? n : 0.0;
    ey += bestRow == 0 ? -n : bestRow == kHeight - 1 ? n : 0.0;
  }

  const Pixel p = Query(record.get(), 0, star.ra * 12.0 / kPi, star.de * 180.0 / kPi);
  EXPECT_EQ(p.x, ex);
  EXPECT_EQ(p.y, ey);
}

INSTANTIATE_TEST_SUITE_P(Edges, PushTest,
                         testing::Values(PushCase{-30.0, 100.0},  // left
                                         PushCase{420.0, 200.0},  // right
                                         PushCase{150.0, -40.0},  // top
                                         PushCase{100.0, 330.0},  // bottom
                                         PushCase{-25.0, -20.0},  // beyond the top left corner
                                         PushCase{410.0, 310.0},  // beyond the bottom right corner
                                         PushCase{-1.0, 100.0}),  // within two pixels: stays on the edge
                         PrintedName());

// ---------------------------------------------------------------------------
// Keeping the tables up to date.

TEST_F(SkyToPixelTest, OneHourLaterEveryStarOfAnUnguidedCameraMovesAsTheSkyTurns) {
  const CameraGeometry g = WideFieldCamera(1);
  const PlatePtr record = Calibrate(g);
  WcsTanCamera wcs(g);
  const std::vector<TestStar> stars = BrightStars();

  Unguided(0);
  std::vector<Pixel> before;
  for (const TestStar& star : stars) before.push_back(Query(record.get(), 0, star.raHours, star.deDeg));

  Unguided(1);
  int checked = 0;
  for (std::size_t i = 0; i < stars.size(); ++i) {
    const Pixel p = Query(record.get(), 0, stars[i].raHours, stars[i].deDeg);
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!wcs.SkyToPixel(stars[i].raHours, stars[i].deDeg, &x0, &y0) ||
        !wcs.SkyToPixel(stars[i].raHours - kSiderealRate, stars[i].deDeg, &x1, &y1) ||
        !InsideTable(x0, y0) || !InsideTable(x1, y1)) {
      continue;
    }
    ++checked;
    EXPECT_NEAR(p.x, x1, 1.0);
    EXPECT_NEAR(p.y, y1, 1.0);
    // 15 degrees of hour angle are dozens of pixels at 0.15 degrees per pixel.
    EXPECT_GT(std::hypot(p.x - before[i].x, p.y - before[i].y), 20.0);
  }
  EXPECT_GT(checked, 100);
}

TEST_F(SkyToPixelTest, AGuidedCameraGivesTheSameAnswersAtAnotherTime) {
  const CameraGeometry g = WideFieldCamera(3);
  const PlatePtr record = Calibrate(g);
  OperationMode = 1;
  const std::vector<TestStar> stars = BrightStars();
  std::vector<Pixel> before;
  for (const TestStar& star : stars) before.push_back(Query(record.get(), 0, star.raHours, star.deDeg));
  ObservationTime = {3, 17, 42.5F};
  for (std::size_t i = 0; i < stars.size(); ++i) {
    const Pixel p = Query(record.get(), 0, stars[i].raHours, stars[i].deDeg);
    EXPECT_EQ(p.x, before[i].x);
    EXPECT_EQ(p.y, before[i].y);
  }
}

class DriftingTest : public SkyToPixelTest, public testing::WithParamInterface<int> {};

// A drifting camera moves in its own frame: one hour later the tables must
// be built again, a turn about the pole alone misplaces the stars.
TEST_P(DriftingTest, AChangeOfTimeRebuildsTheTables) {
  const CameraGeometry g = WideFieldCamera(1);
  const PlatePtr record = Calibrate(g);
  Unguided(0);
  OperationMode = GetParam();
  DriftCorrection[0] = 30.0F;
  DriftCorrection[1] = 20.0F;
  DriftCorrection[2] = 5.0F;
  const std::vector<TestStar> stars = BrightStars();
  for (const TestStar& star : stars) Query(record.get(), 0, star.raHours, star.deDeg);

  ObservationTime = {21, 0, 0.0F};
  WcsTanCamera wcs(g);
  int checked = 0;
  int turnWouldMiss = 0;
  for (const TestStar& star : stars) {
    double sx = 0, sy = 0, ex = 0, ey = 0;
    if (!wcs.SkyToPixel(star.raHours - kSiderealRate, star.deDeg, &sx, &sy) ||
        !InvertComputeRaDe(record.get(), star.raHours, star.deDeg, sx, sy, &ex, &ey) || !InsideTable(ex, ey)) {
      continue;
    }
    ++checked;
    const Pixel p = Query(record.get(), 0, star.raHours, star.deDeg);
    EXPECT_NEAR(p.x, ex, 1.0);
    EXPECT_NEAR(p.y, ey, 1.0);
    if (std::hypot(sx - ex, sy - ey) > 3.0) ++turnWouldMiss;
  }
  EXPECT_GT(checked, 100);
  EXPECT_EQ(turnWouldMiss, checked);  // the case tells a rebuild from a turn
}

INSTANTIATE_TEST_SUITE_P(DriftingAndNotSet, DriftingTest, testing::Values(2, NotSet),
                         [](const testing::TestParamInfo<int>& param) {
                           return param.param == NotSet ? std::string("NotSet")
                                                        : "Mode" + std::to_string(param.param);
                         });

// Reference stars of the camera on a 5 x 5 grid of pixels.
void FillRefStars(PlateSolution* record, const CameraGeometry& g) {
  record->NumOfRefStars = 0;
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 5; ++j) {
      RefStar& star = record->RefStars[record->NumOfRefStars++];
      star.X = 20.0F + 86.0F * static_cast<float>(i);
      star.Y = 14.0F + 65.0F * static_cast<float>(j);
      const textbook::SkyPosition sky = CameraPixelToSky(g, star.X, star.Y);
      star.Ra = static_cast<float>(sky.ra * 12.0 / kPi);
      star.De = static_cast<float>(sky.de * 180.0 / kPi);
    }
  }
  record->CenterRa = static_cast<float>(CameraRa0(g));
  record->CenterDe = static_cast<float>(CameraDe0(g));
  record->CenterOfPlateX = g.centerX;
  record->CenterOfPlateY = g.centerY;
}

TEST_F(SkyToPixelTest, ARecalibrationAtTheSameInstantIsFollowed) {
  CameraGeometry a = WideFieldCamera(1);
  a.scaleDeg = 0.05;  // narrow enough that the order-1 fit of the grid is exact to a tenth of a pixel
  CameraGeometry b = a;
  b.raHours = 7.0;
  b.deDeg = 25.0;
  b.rotationDeg = -20.0;
  const PlatePtr record = NewClearedPlate();
  AllocatePlateConstants(record.get(), 1);
  FieldSizeDeg = CameraFieldSizeDeg(a, kWidth, kHeight);
  OperationMode = 1;

  FillRefStars(record.get(), a);
  FitPlateConstants(record.get());
  Pixel p = QueryStarAt(record.get(), a, 100.0, 80.0);
  EXPECT_NEAR(p.x, 100.0, 1.0);
  EXPECT_NEAR(p.y, 80.0, 1.0);

  FillRefStars(record.get(), b);
  FitPlateConstants(record.get());
  p = QueryStarAt(record.get(), b, 100.0, 80.0);
  EXPECT_NEAR(p.x, 100.0, 1.0);
  EXPECT_NEAR(p.y, 80.0, 1.0);
}

TEST_F(SkyToPixelTest, AnotherRecordIsNoticedWithoutAFit) {
  const CameraGeometry a = WideFieldCamera(1);
  CameraGeometry b = a;
  b.raHours = 7.0;
  b.deDeg = 25.0;
  const PlatePtr first = MakeSyntheticCamera(a);
  const PlatePtr second = MakeSyntheticCamera(b);
  FieldSizeDeg = CameraFieldSizeDeg(a, kWidth, kHeight);
  OperationMode = 1;
  for (int round = 0; round < 2; ++round) {
    for (const auto& [record, g] : {std::pair{first.get(), a}, std::pair{second.get(), b}}) {
      const Pixel p = QueryStarAt(record, g, 300.0, 60.0);
      EXPECT_EQ(p.x, 300.0F);
      EXPECT_EQ(p.y, 60.0F);
    }
  }
}

TEST_F(SkyToPixelTest, ARecordChangedWithoutAFitIsNoticedWhenTheInstantChanges) {
  const CameraGeometry g = WideFieldCamera(1);
  const PlatePtr record = Calibrate(g);
  OperationMode = 1;
  EXPECT_EQ(QueryStarAt(record.get(), g, 100.0, 80.0).x, 100.0F);

  record->CenterOfPlateX += 10.0F;  // the same sky now lies 10 pixels further right
  ObservationTime = {1, 0, 0.0F};
  const Pixel p = QueryStarAt(record.get(), g, 100.0, 80.0);
  EXPECT_EQ(p.x, 110.0F);
  EXPECT_EQ(p.y, 80.0F);
}

TEST_F(SkyToPixelTest, TheTablesFollowAChangeOfFrameSize) {
  const CameraGeometry g = WideFieldCamera(1);
  const PlatePtr record = Calibrate(g);
  OperationMode = 1;
  const textbook::SkyPosition star = CameraPixelToSky(g, 350.0, 100.0);
  const float ra = static_cast<float>(star.ra * 12.0 / kPi);
  const float de = static_cast<float>(star.de * 180.0 / kPi);
  EXPECT_EQ(Query(record.get(), 0, ra, de).x, 350.0F);

  // An NTSC frame of 320 x 240 ends at column 319: the star lies 31 pixels
  // (4.65 degrees) beyond it and is pushed out by floor(4.65 240 / FieldSizeDeg).
  ImageWidth = 320;
  ImageHeight = 240;
  const Pixel ntsc = Query(record.get(), 0, ra, de);
  const textbook::SkyPosition edge = CameraPixelToSky(g, 319.0, ntsc.y);
  const double d = textbook::SeparationDeg(star.ra, star.de, edge.ra, edge.de);
  EXPECT_EQ(ntsc.x, 319.0F + static_cast<float>(std::floor(d * 240 / FieldSizeDeg)));
  EXPECT_NEAR(ntsc.y, 100.0F, 1.0F);

  ImageWidth = kWidth;
  ImageHeight = kHeight;
  EXPECT_EQ(Query(record.get(), 0, ra, de).x, 350.0F);
}

TEST_F(SkyToPixelTest, FifthPixelTablesOnceAskedForServeEveryLaterCall) {
  const CameraGeometry g = WideFieldCamera(1);
  const PlatePtr record = Calibrate(g);
  Unguided(1);
  // The star's pixel from the independent inversion, between whole pixels.
  const textbook::SkyPosition sky = CameraPixelToSky(g, 100.4, 80.6);
  const double ra = sky.ra * 12.0 / kPi + kSiderealRate;
  const double de = sky.de * 180.0 / kPi;
  double ex = 0.0, ey = 0.0;
  ASSERT_TRUE(InvertComputeRaDe(record.get(), ra, de, 100.0, 80.0, &ex, &ey));

  const Pixel whole = Query(record.get(), 0, ra, de);
  EXPECT_EQ(whole.x, std::round(whole.x));
  EXPECT_NEAR(whole.x, ex, 1.0);
  EXPECT_NEAR(whole.y, ey, 1.0);
  for (const int subsample : {1, 0}) {
    const Pixel fine = Query(record.get(), subsample, ra, de);
    EXPECT_NEAR(fine.x, ex, 0.2);
    EXPECT_NEAR(fine.y, ey, 0.2);
    EXPECT_NE(fine.x, std::round(fine.x));  // a fifth, not a whole pixel
  }
}

// ---------------------------------------------------------------------------
// Allocation failures.

class AllocationFailureTest : public SkyToPixelTest, public testing::WithParamInterface<int> {};

TEST_P(AllocationFailureTest, GivesTheSentinelsAndAWarningAndTheNextCallTriesAgain) {
  const CameraGeometry g = WideFieldCamera(1);
  const PlatePtr record = Calibrate(g);
  OperationMode = 1;
  const textbook::SkyPosition star = CameraPixelToSky(g, 200.0, 100.0);
  const double ra = star.ra * 12.0 / kPi;
  const double de = star.de * 180.0 / kPi;

  ComputeXYAllocate = FailingAllocate;
  for (int attempt = 0; attempt < 2; ++attempt) {
    allocationsBeforeFailure = GetParam();
    testing::internal::CaptureStdout();
    const Pixel p = Query(record.get(), 0, ra, de);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nWARNING: Could not allocate memory in ComputeXY.\n");
    EXPECT_EQ(p.x, -9999.0F);
    EXPECT_EQ(p.y, -9998.0F);
  }
  ComputeXYAllocate = std::malloc;
  const Pixel p = Query(record.get(), 0, ra, de);
  EXPECT_EQ(p.x, 200.0F);
  EXPECT_EQ(p.y, 100.0F);
}

// The allocation that fails: each of the six arrays in turn (three tables,
// two start grids and the saved record).
INSTANTIATE_TEST_SUITE_P(EachArray, AllocationFailureTest, testing::Range(0, 6),
                         [](const testing::TestParamInfo<int>& param) {
                           return "FailingAllocation" + std::to_string(param.param + 1);
                         });

TEST_F(SkyToPixelTest, AFailedUpgradeToFifthPixelsFreesTheWholePixelTables) {
  const CameraGeometry g = WideFieldCamera(1);
  const PlatePtr record = Calibrate(g);
  OperationMode = 1;
  const textbook::SkyPosition star = CameraPixelToSky(g, 200.4, 100.2);
  const double ra = star.ra * 12.0 / kPi;
  const double de = star.de * 180.0 / kPi;
  EXPECT_EQ(Query(record.get(), 0, ra, de).x, 200.0F);

  ComputeXYAllocate = FailingAllocate;
  allocationsBeforeFailure = 3;
  testing::internal::CaptureStdout();
  EXPECT_EQ(Query(record.get(), 1, ra, de).x, -9999.0F);
  testing::internal::GetCapturedStdout();
  // The next call allocates what it asks for: whole pixels.
  ComputeXYAllocate = std::malloc;
  const Pixel p = Query(record.get(), 0, ra, de);
  EXPECT_EQ(p.x, 200.0F);
  EXPECT_EQ(p.y, 100.0F);
}

}  // namespace
