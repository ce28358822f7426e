#include "calibration/charts/star_catalog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "calibration/drawing.h"
#include "calibration/plate.h"
#include "calibration/sky_to_pixel.h"
#include "common/globals.h"
#include "support/case_name.h"
#include "support/catalog_file.h"
#include "support/pal_frame_test.h"
#include "support/plate_support.h"
#include "support/sky_to_pixel_support.h"
#include "support/synthetic_camera.h"
#include "support/temp_dir.h"
#include "support/wcs_camera.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kWidth = 384;
constexpr int kHeight = 288;
constexpr int kUntouched = 77;  // a count that the call must leave alone

CameraGeometry Camera() { return WideFieldCamera(1); }

using Image = std::vector<std::uint8_t>;

class StarCatalogTest : public PalFrameTest {
 protected:
  void SetUp() override {
    PalFrameTest::SetUp();
    OperationMode = 1;
    FieldSizeDeg = CameraFieldSizeDeg(Camera(), kWidth, kHeight);
    record = MakeSyntheticCamera(Camera());
    home = std::filesystem::current_path();
    brightStars = std::filesystem::absolute(TestDataPath("bright_stars.tyc"));
    std::filesystem::current_path(dir.path());
  }
  void TearDown() override {
    std::filesystem::current_path(home);
    PalFrameTest::TearDown();
  }

  void UseBrightStars() const {
    std::filesystem::copy_file(brightStars, dir.File(CatalogFileName));
  }
  void WriteCatalog(const std::vector<TestStar>& stars, const std::string& tail = "") const {
    WriteFileBytes(dir.File(CatalogFileName), CatalogBytes(stars) + tail);
  }

  // A catalogue star that the camera sees at pixel (x, y).
  static TestStar StarAt(double x, double y, float magnitude) {
    const textbook::SkyPosition sky = CameraPixelToSky(Camera(), x, y);
    return {magnitude, static_cast<float>(sky.ra * 12.0 / kPi), static_cast<float>(sky.de * 180.0 / kPi)};
  }

  int ListMode(float limit, const std::uint8_t* mask = nullptr) {
    int count = kUntouched;
    ProjectRefStars(record.get(), -1, -1, -1, -1, 0, nullptr, mask, limit, &count, list.data());
    return count;
  }

  // Checks the local scale and direction of the first `count` list entries
  // against the textbook camera.
  void ExpectTextbookDerivatives(int count);

  PlatePtr record;
  TempDir dir;
  std::filesystem::path home;
  std::filesystem::path brightStars;
  std::vector<RefStar> list = std::vector<RefStar>(MaxProjectedStars);
};

// ---------------------------------------------------------------------------
// List and image mode over the bright-star catalogue.

TEST_F(StarCatalogTest, ListModeGivesTheCatalogueStarsOfTheFrameAtTheirPixels) {
  UseBrightStars();
  for (RefStar& entry : list) entry.PixelSum = 1234;
  const int count = ListMode(5.0F);
  ASSERT_GT(count, 30);
  ASSERT_LT(count, 999);

  const std::vector<TestStar> catalogue = ReadTestCatalog(brightStars);
  WcsTanCamera wcs(Camera());
  for (int i = 0; i < count; ++i) {
    const RefStar& e = list[static_cast<std::size_t>(i)];
    if (i > 0) {
      EXPECT_GE(e.Magnitude, list[static_cast<std::size_t>(i - 1)].Magnitude);
    }
    EXPECT_LE(e.Magnitude, 5.0F);
    EXPECT_EQ(e.PixelSum, 1234);
    EXPECT_EQ(e.DxDRa, 0.0F);
    const bool fromCatalogue = std::any_of(catalogue.begin(), catalogue.end(), [&](const TestStar& s) {
      return s.raHours == e.Ra && s.deDeg == e.De && s.magnitude == e.Magnitude && s.colorIndex == e.ColorIndex;
    });
    EXPECT_TRUE(fromCatalogue) << i;
    double x = 0.0, y = 0.0;
    ASSERT_TRUE(wcs.SkyToPixel(e.Ra, e.De, &x, &y));
    EXPECT_NEAR(e.X, x, 1.0);
    EXPECT_NEAR(e.Y, y, 1.0);
    for (std::size_t k = 0; k < static_cast<std::size_t>(i); ++k) {
      EXPECT_FALSE(std::fabs(list[k].X - std::floor(e.X + 0.5F)) < 2.0F &&
                   std::fabs(list[k].Y - std::floor(e.Y + 0.5F)) < 2.0F)
          << "entries " << k << " and " << i;
    }
  }

  // Every star down to the limit that lies well inside the frame, with no
  // brighter star near it, is in the list.
  int expected = 0;
  for (std::size_t i = 0; i < catalogue.size() && catalogue[i].magnitude <= 5.0F; ++i) {
    double x = 0.0, y = 0.0;
    if (!wcs.SkyToPixel(catalogue[i].raHours, catalogue[i].deDeg, &x, &y) || x < 1.0 || y < 1.0 ||
        x > kWidth - 2.0 || y > kHeight - 2.0) {
      continue;
    }
    bool crowded = false;
    for (std::size_t k = 0; k < i; ++k) {
      double xk = 0.0, yk = 0.0;
      crowded = crowded || (wcs.SkyToPixel(catalogue[k].raHours, catalogue[k].deDeg, &xk, &yk) &&
                            std::fabs(xk - x) < 3.5 && std::fabs(yk - y) < 3.5);
    }
    if (crowded) continue;
    ++expected;
    EXPECT_TRUE(std::any_of(list.begin(), list.begin() + count,
                            [&](const RefStar& e) { return e.Ra == catalogue[i].raHours && e.De == catalogue[i].deDeg; }))
        << "star " << i << " at " << x << ", " << y;
  }
  EXPECT_GT(expected, 30);
}

TEST_F(StarCatalogTest, ImageModeDrawsEveryStarAsARingOneWiderPerMagnitude) {
  UseBrightStars();
  const int count = ListMode(5.0F);
  ASSERT_GT(count, 30);

  Image image(kWidth * kHeight, 9);
  int unchanged = kUntouched;
  ProjectRefStars(record.get(), -1, -1, -1, -1, 0, image.data(), nullptr, 5.0F, &unchanged, nullptr);
  EXPECT_EQ(unchanged, kUntouched);

  // Each listed star's ring of city-block radius floor(limit - magnitude + 1).
  auto at = [&](int x, int y) { return image[static_cast<std::size_t>(y * kWidth + x)]; };
  for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
    const int cx = static_cast<int>(std::floor(list[i].X + 0.5F));
    const int cy = static_cast<int>(std::floor(list[i].Y + 0.5F));
    const int ring = static_cast<int>(std::floor(5.0F - list[i].Magnitude + 1.0F));
    for (int dy = -ring; dy <= ring; ++dy) {
      for (const int dx : {ring - std::abs(dy), std::abs(dy) - ring}) {
        const int x = cx + dx, y = cy + dy;
        if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) {
          EXPECT_EQ(at(x, y), 255) << x << ", " << y;
        }
      }
    }
  }
  // Everything else is background, apart from the rings of stars left out of
  // the list for standing within 2 pixels of a brighter one.
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (at(x, y) == 0) continue;
      EXPECT_EQ(at(x, y), 255);
      const bool nearStar = std::any_of(list.begin(), list.begin() + count, [&](const RefStar& e) {
        const int ring = static_cast<int>(std::floor(5.0F - e.Magnitude + 1.0F));
        return std::fabs(e.X - static_cast<float>(x)) + std::fabs(e.Y - static_cast<float>(y)) <=
               static_cast<float>(ring) + 3.0F;
      });
      EXPECT_TRUE(nearStar) << x << ", " << y;
    }
  }
}

TEST_F(StarCatalogTest, ABrighterLaterLimitStillFillsTheListToTenAndAFainterOneAddsNothingUnloaded) {
  UseBrightStars();
  const int count6 = ListMode(6.0F);
  const std::vector<RefStar> list6(list.begin(), list.begin() + count6);
  const int bright = static_cast<int>(
      std::count_if(list6.begin(), list6.end(), [](const RefStar& e) { return e.Magnitude <= 2.5F; }));
  ASSERT_LT(bright, 10);

  // Limit 2.5: the bright stars, then the next loaded ones up to ten entries.
  ASSERT_EQ(ListMode(2.5F), 10);
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(list[i].Ra, list6[i].Ra);

  // Limit 8: nothing fainter than the 6 loaded by the first call.
  ASSERT_EQ(ListMode(8.0F), count6);
  for (std::size_t i = 0; i < static_cast<std::size_t>(count6); ++i) EXPECT_EQ(list[i].Ra, list6[i].Ra);
}

// The local scale s (pixels per degree) and the direction phi of +x (from
// east towards north) are those of the map point nearest to the star, every
// second pixel (the last map column and row also serve the frame's last
// pixels), from the sky half a pixel to either side of it; here from the
// textbook camera.  The derivatives follow as for a locally conformal image:
// DxDRa = s cos phi cos De, DyDRa = -s sin phi cos De, DxDDe = s sin phi,
// DyDDe = s cos phi.
void StarCatalogTest::ExpectTextbookDerivatives(int count) {
  ASSERT_GT(count, 10);
  for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
    const RefStar& e = list[i];
    const double x = 2.0 * std::min(std::floor(0.5 * e.X + 0.5), kWidth / 2 - 1.0);
    const double y = 2.0 * std::min(std::floor(0.5 * e.Y + 0.5), kHeight / 2 - 1.0);
    const textbook::SkyPosition a = CameraPixelToSky(Camera(), x - 0.5, y);
    const textbook::SkyPosition b = CameraPixelToSky(Camera(), x + 0.5, y);
    const double scale = 1.0 / textbook::SeparationDeg(a.ra, a.de, b.ra, b.de);
    const double phi = std::atan2(b.de - a.de, std::remainder(b.ra - a.ra, 2 * kPi) * std::cos(a.de));
    const double cosDe = std::cos(e.De * kPi / 180.0);
    const double tolerance = 2e-3 * scale;
    EXPECT_NEAR(e.DxDRa, scale * std::cos(phi) * cosDe, tolerance) << i;
    EXPECT_NEAR(e.DyDRa, -scale * std::sin(phi) * cosDe, tolerance) << i;
    EXPECT_NEAR(e.DxDDe, scale * std::sin(phi), tolerance) << i;
    EXPECT_NEAR(e.DyDDe, scale * std::cos(phi), tolerance) << i;
  }
}

TEST_F(StarCatalogTest, LocalScaleModeTwoGivesTheLocalScaleAndDirectionAtEveryStar) {
  UseBrightStars();
  LocalScaleMode = 2;
  ExpectTextbookDerivatives(ListMode(4.0F));
}

// The stars loaded without the maps; the mode switched afterwards.  Used to
// read the maps that were never made (a crash).
TEST_F(StarCatalogTest, LocalScaleModeTwoAfterTheLoadBuildsTheMaps) {
  UseBrightStars();
  ASSERT_GT(ListMode(4.0F), 10);
  LocalScaleMode = 2;
  ExpectTextbookDerivatives(ListMode(4.0F));
}

// ---------------------------------------------------------------------------
// Set-up failures leave the caller's count alone, and every later call tries again.

TEST_F(StarCatalogTest, AMissingCatalogueLeavesTheCountAndClearsTheImageUntilItAppears) {
  EXPECT_EQ(ListMode(5.0F), kUntouched);
  Image image(kWidth * kHeight, 9);
  int count = kUntouched;
  ProjectRefStars(record.get(), -1, -1, -1, -1, 0, image.data(), nullptr, 5.0F, &count, nullptr);
  EXPECT_EQ(count, kUntouched);
  EXPECT_EQ(std::count(image.begin(), image.end(), 0), kWidth * kHeight);

  WriteCatalog({StarAt(100, 100, 3.0F)});
  EXPECT_EQ(ListMode(5.0F), 1);
}

TEST_F(StarCatalogTest, ACatalogueStartingFainterThanTheLimitSelectsNothingUntilALaterLimitReachesIt) {
  WriteCatalog({StarAt(100, 100, 6.0F), StarAt(200, 100, 7.0F)});
  EXPECT_EQ(ListMode(5.0F), kUntouched);
  EXPECT_EQ(ListMode(5.0F), kUntouched);
  EXPECT_EQ(ListMode(6.5F), 1);
}

TEST_F(StarCatalogTest, AStarOnTheLowerEdgeOfTheDeclinationBandIsNotLoaded) {
  // The band: the declinations of every fourth pixel, widened by a degree.
  double decMin = 90.0;
  for (int y = 0; y <= kHeight; y += 4) {
    for (int x = 0; x <= kWidth; x += 4) {
      float ra = 0.0F, de = 0.0F;
      ComputeRaDe(record.get(), static_cast<float>(x), static_cast<float>(y), &ra, &de, 0, 0, 0, 0);
      decMin = std::min<double>(decMin, de);
    }
  }
  const auto edge = static_cast<float>(decMin - 1.0);
  ASSERT_EQ(static_cast<double>(edge), decMin - 1.0);

  // Alone in the catalogue and outside the frame: loaded or not shows only
  // in whether the call sets the count.
  WriteCatalog({{3.0F, 5.5F, edge}});
  EXPECT_EQ(ListMode(5.0F), kUntouched);
  WriteCatalog({{3.0F, 5.5F, std::nextafter(edge, 0.0F)}});
  EXPECT_EQ(ListMode(5.0F), 0);
}

TEST_F(StarCatalogTest, ARecordCutShortAtTheEndOfTheFileIsIgnored) {
  // The first ten bytes of a brighter star's record follow a whole one.
  const std::string partial = CatalogBytes({StarAt(200, 150, 1.0F)}).substr(0, 10);
  WriteFileBytes(dir.File(CatalogFileName), partial);
  EXPECT_EQ(ListMode(5.0F), kUntouched);  // nothing whole: an empty selection

  WriteCatalog({StarAt(100, 100, 3.0F)}, partial);
  ASSERT_EQ(ListMode(5.0F), 1);
  EXPECT_EQ(list[0].Magnitude, 3.0F);
}

class ProjectionAllocationTest : public StarCatalogTest, public testing::WithParamInterface<int> {};

TEST_P(ProjectionAllocationTest, AFailedAllocationLeavesTheCountAndTheNextCallTriesAgain) {
  LocalScaleMode = 2;  // seven arrays: the stars, four sines and cosines, two maps
  WriteCatalog({StarAt(100, 100, 3.0F)});
  ProjectRefStarsAllocate = FailingAllocate;
  allocationsBeforeFailure = GetParam();
  EXPECT_EQ(ListMode(5.0F), kUntouched);
  ProjectRefStarsAllocate = std::malloc;
  EXPECT_EQ(ListMode(5.0F), 1);
}

INSTANTIATE_TEST_SUITE_P(EachArray, ProjectionAllocationTest, testing::Range(0, 7),
                         [](const testing::TestParamInfo<int>& param) {
                           return "FailingAllocation" + std::to_string(param.param + 1);
                         });

TEST_F(StarCatalogTest, WhenComputeXYCannotAllocateEverythingIsDroppedAndLoadedAgainWithTheNextLimit) {
  UseBrightStars();
  const int count5 = ListMode(5.0F);
  ASSERT_GT(count5, 10);

  ResetSkyToPixel();
  ComputeXYAllocate = FailingAllocate;
  allocationsBeforeFailure = 0;
  Image image(kWidth * kHeight, 9);
  int count = kUntouched;
  testing::internal::CaptureStdout();
  ProjectRefStars(record.get(), -1, -1, -1, -1, 0, nullptr, nullptr, 5.0F, &count, list.data());
  ProjectRefStars(record.get(), -1, -1, -1, -1, 0, image.data(), nullptr, 5.0F, &count, nullptr);
  // Each call loads the catalogue and fails at its first star.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nWARNING: Could not allocate memory in ComputeXY.\n"
            "\nWARNING: Could not allocate memory in ComputeXY.\n");
  EXPECT_EQ(count, 0);  // reset by the list call before its first star
  EXPECT_EQ(std::count(image.begin(), image.end(), 0), kWidth * kHeight);

  // Loaded again with limit 2.5: no fainter star is left to fill the list.
  ComputeXYAllocate = std::malloc;
  const int count25 = ListMode(2.5F);
  ASSERT_GT(count25, 0);
  ASSERT_LT(count25, 10);
  for (std::size_t i = 0; i < static_cast<std::size_t>(count25); ++i) EXPECT_LE(list[i].Magnitude, 2.5F);
}

// ---------------------------------------------------------------------------
// The selection of single stars, on fifth-pixel tables so that a position can
// fall between whole pixels.

struct ProximityCase {
  float x, y;  // the fainter star's pixel
  int count;   // entries afterwards
  friend std::ostream& operator<<(std::ostream& out, const ProximityCase& c) {
    return out << "pixel " << c.x << "," << c.y;
  }
};

class ProximityTest : public StarCatalogTest, public testing::WithParamInterface<ProximityCase> {};

TEST_P(ProximityTest, AStarWithin2PixelsOfAnEarlierEntryIsLeftOut) {
  const TestStar first = StarAt(10.4, 20.0, 1.0F);
  const ProximityCase c = GetParam();
  WriteCatalog({first, StarAt(c.x, c.y, 2.0F)});
  float x = 0.0F, y = 0.0F;
  const double a = first.raHours * kPi / 12.0, d = first.deDeg * kPi / 180.0;
  ComputeXY(record.get(), 1, first.raHours, static_cast<float>(std::sin(a)), static_cast<float>(std::cos(a)),
            first.deDeg, static_cast<float>(std::sin(d)), static_cast<float>(std::cos(d)), &x, &y);

  ASSERT_EQ(ListMode(5.0F), c.count);
  EXPECT_NEAR(list[0].X, 10.4F, 1e-4F);
  EXPECT_NEAR(list[0].Y, 20.0F, 1e-4F);
  if (c.count == 2) {
    EXPECT_NEAR(list[1].X, c.x, 1e-4F);
  }
}

// The entry at (10.4, 20.0) blocks every rounded position with x in 9 .. 12
// and y in 19 .. 21.
INSTANTIATE_TEST_SUITE_P(Positions, ProximityTest,
                         testing::Values(ProximityCase{12.4F, 21.0F, 1},  // rounds to (12, 21)
                                         ProximityCase{8.6F, 18.6F, 1},   // (9, 19)
                                         ProximityCase{12.6F, 20.0F, 2},  // (13, 20)
                                         ProximityCase{8.4F, 20.0F, 2},   // (8, 20)
                                         ProximityCase{10.4F, 21.6F, 2}),  // (10, 22)
                         PrintedName());

TEST_F(StarCatalogTest, AMaskedStarIsLeftOutAndDoesNotBlockAFainterNeighbour) {
  WriteCatalog({StarAt(100, 100, 1.0F), StarAt(101, 100, 2.0F)});
  Image mask(kWidth * kHeight, 255);
  ASSERT_EQ(ListMode(5.0F, mask.data()), 1);
  EXPECT_NEAR(list[0].X, 100.0F, 1e-4F);

  mask[100 * kWidth + 100] = 0;
  ASSERT_EQ(ListMode(5.0F, mask.data()), 1);
  EXPECT_NEAR(list[0].X, 101.0F, 1e-4F);
}

// ---------------------------------------------------------------------------
// Image mode: the rings and the marked line.

struct RingCase {
  float belowLimit;  // magnitudes brighter than the limit
  int ring;          // city-block radius of the drawn ring
  friend std::ostream& operator<<(std::ostream& out, const RingCase& c) {
    return out << c.belowLimit << " magnitudes below the limit";
  }
};

class RingTest : public StarCatalogTest, public testing::WithParamInterface<RingCase> {};

TEST_P(RingTest, TheRingGrowsByOnePerMagnitudeBrighterThanTheLimit) {
  WriteCatalog({StarAt(100, 100, 5.0F - GetParam().belowLimit)});
  Image image(kWidth * kHeight, 9);
  int count = 0;
  ProjectRefStars(record.get(), -1, -1, -1, -1, 0, image.data(), nullptr, 5.0F, &count, nullptr);
  const int ring = GetParam().ring;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool onRing = std::abs(x - 100) + std::abs(y - 100) == ring;
      EXPECT_EQ(image[static_cast<std::size_t>(y * kWidth + x)], onRing ? 255 : 0) << x << ", " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Magnitudes, RingTest,
                         testing::Values(RingCase{0.0F, 1}, RingCase{0.5F, 1}, RingCase{1.5F, 2},
                                         RingCase{3.0F, 4}),
                         PrintedName());

// Rings as wide as the frame: a star 469 magnitudes brighter than the limit
// at (100, 100) has the ring 470 = (383 - 100) + (287 - 100), whose only
// pixel in the frame is the far corner (383, 287); a star 10^30 magnitudes
// brighter has a ring that misses the frame altogether.
TEST_F(StarCatalogTest, RingsWiderThanTheFrameDrawOnlyWhatLiesInIt) {
  WriteCatalog({StarAt(200, 150, -1.0e30F), StarAt(100, 100, 5.0F - 469.0F)});
  Image image(kWidth * kHeight, 9);
  int count = 0;
  ProjectRefStars(record.get(), -1, -1, -1, -1, 0, image.data(), nullptr, 5.0F, &count, nullptr);
  Image expected(kWidth * kHeight, 0);
  expected[287 * kWidth + 383] = 255;
  EXPECT_EQ(image, expected);
}

struct LineCase {
  float startRa, startDe, endRa, endDe;  // NaN: the sky position of the pixels below
  float extension;
  bool drawn;
  friend std::ostream& operator<<(std::ostream& out, const LineCase& c) {
    if (c.startRa == -1.0F) return out << "all ends minus one";
    return out << "extension " << c.extension;
  }
};

class LineTest : public StarCatalogTest, public testing::WithParamInterface<LineCase> {};

TEST_P(LineTest, TheMarkedLineIsExtendedAtBothEndsWithTickAndHead) {
  WriteCatalog({StarAt(50, 50, 4.5F)});  // ring 1 around (50, 50)
  const TestStar from = StarAt(150, 200, 0.0F);
  const TestStar to = StarAt(150, 100, 0.0F);
  LineCase c = GetParam();
  if (std::isnan(c.startRa)) c = {from.raHours, from.deDeg, to.raHours, to.deDeg, c.extension, c.drawn};

  Image image(kWidth * kHeight, 9);
  int count = 0;
  ProjectRefStars(record.get(), c.startRa, c.startDe, c.endRa, c.endDe, c.extension, image.data(), nullptr,
                  5.0F, &count, nullptr);

  // A quarter of the 100 pixels before the start and beyond the end.
  Image expected(kWidth * kHeight, 0);
  for (const auto& [x, y] : {std::pair{49, 50}, {51, 50}, {50, 49}, {50, 51}})
    expected[static_cast<std::size_t>(y * kWidth + x)] = 255;
  if (c.drawn) DrawLineArrow(expected.data(), 150, 225, 150, 75, 255, 1, 0);
  EXPECT_EQ(image, expected);
}

constexpr float kPixels = std::numeric_limits<float>::quiet_NaN();
INSTANTIATE_TEST_SUITE_P(Switches, LineTest,
                         testing::Values(LineCase{kPixels, 0, 0, 0, 4.0F, true},
                                         LineCase{kPixels, 0, 0, 0, 0.0F, false},
                                         LineCase{-1.0F, -1.0F, -1.0F, -1.0F, 4.0F, false}),
                         PrintedName());

}  // namespace
