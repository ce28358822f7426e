#include "calibration/drawing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <ostream>
#include <set>
#include <utility>
#include <vector>

#include "common/globals.h"
#include "support/case_name.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

class DrawingTest : public testing::Test {
 protected:
  void SetUp() override {
    ImageWidth = 20;
    ImageHeight = 16;
    image.assign(20 * 16, 0);
  }
  void TearDown() override { ResetSharedSettings(); }

  std::uint8_t& At(int x, int y) { return image[static_cast<std::size_t>(y * 20 + x)]; }
  // The pixels that are not 0.
  Pixels Drawn() const {
    Pixels drawn;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 20; ++x) {
        if (image[static_cast<std::size_t>(y * 20 + x)] != 0) drawn.insert({x, y});
      }
    }
    return drawn;
  }
  // The pixels at city-block distance from `from` to `to` around (x, y).
  static Pixels Diamond(int x, int y, int from, int to) {
    Pixels p;
    for (int dy = -to; dy <= to; ++dy) {
      for (int dx = -to; dx <= to; ++dx) {
        const int d = std::abs(dx) + std::abs(dy);
        if (d >= from && d <= to) p.insert({x + dx, y + dy});
      }
    }
    return p;
  }

  std::vector<std::uint8_t> image;
};

TEST_F(DrawingTest, SetPixelOutsideTheFrameChangesNothing) {
  for (const auto& [x, y] : {std::pair{-1, 0}, {20, 0}, {0, -1}, {0, 16}}) SetPixel(image.data(), x, y, 99, 0);
  EXPECT_TRUE(Drawn().empty());
}

TEST_F(DrawingTest, SetPixelTakesTheLowByteAndSaturatesWhenAdding) {
  At(3, 4) = 250;
  SetPixel(image.data(), 3, 4, 10, 1);
  EXPECT_EQ(At(3, 4), 255);
  At(5, 6) = 200;
  SetPixel(image.data(), 5, 6, 100, 1);
  EXPECT_EQ(At(5, 6), 255);  // never wraps to 44
  SetPixel(image.data(), 7, 8, 256, 0);
  EXPECT_EQ(At(7, 8), 0);
  SetPixel(image.data(), 7, 8, 300, 0);
  EXPECT_EQ(At(7, 8), 44);
}

struct DiamondCase {
  int radius;
  int filled;
  int ringFrom, ringTo;  // the city-block distances drawn; from > to draws nothing
  friend std::ostream& operator<<(std::ostream& out, const DiamondCase& c) {
    return out << "radius " << c.radius << (c.filled != 0 ? " filled" : " outline");
  }
};

class DiamondTest : public DrawingTest, public testing::WithParamInterface<DiamondCase> {};

TEST_P(DiamondTest, DrawsTheRingsOfItsRadius) {
  const DiamondCase& c = GetParam();
  DrawDiamond(image.data(), 10, 8, c.radius, 77, c.filled);
  EXPECT_EQ(Drawn(), Diamond(10, 8, c.ringFrom, c.ringTo));
}

INSTANTIATE_TEST_SUITE_P(Radii, DiamondTest,
                         testing::Values(DiamondCase{1, 0, 1, 0},  // outline of radius 1: nothing
                                         DiamondCase{1, 1, 0, 0},  // the centre alone
                                         DiamondCase{0, 1, 0, 0}, DiamondCase{-3, 1, 0, 0},
                                         DiamondCase{0, 0, 1, 0}, DiamondCase{-2, 0, 1, 0},
                                         DiamondCase{2, 1, 0, 1},  // centre and four neighbours
                                         DiamondCase{2, 0, 1, 1},  // the four neighbours
                                         DiamondCase{3, 1, 0, 2},  // 13 pixels
                                         DiamondCase{3, 0, 2, 2},  // the 8 pixels of ring 2
                                         DiamondCase{5, 1, 0, 4}),
                         PrintedName());

TEST_F(DrawingTest, DiamondOnTheCornerDrawsTheQuarterInside) {
  DrawDiamond(image.data(), 0, 0, 3, 5, 1);
  EXPECT_EQ(Drawn(), (Pixels{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {0, 2}}));
}

TEST_F(DrawingTest, LineWithoutLengthDrawsNothing) {
  DrawLineArrow(image.data(), 10, 10, 10, 10, 9, 1, 0);
  EXPECT_TRUE(Drawn().empty());
}

TEST_F(DrawingTest, HorizontalLineLeavesTheEndToTheHead) {
  DrawLineArrow(image.data(), 2, 5, 7, 5, 9, 0, 0);
  EXPECT_EQ(Drawn(), (Pixels{{2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}}));
}

TEST_F(DrawingTest, ArrowAddsTickAndHead) {
  DrawLineArrow(image.data(), 2, 5, 7, 5, 9, 1, 0);
  // Hand computation: the tick runs from (2, 3) to (2, 7); the head strokes
  // step by (-cos 0.3, -+sin 0.3) = (-0.9553, -+0.2955) from (7, 5).
  const Pixels expected{{2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5},                    // line
                        {2, 3}, {2, 4}, {2, 6}, {2, 7},                            // tick
                        {7, 5}, {5, 4}, {4, 4}, {3, 4},                            // upper stroke
                        {5, 6}, {4, 6}, {3, 6}};                                   // lower stroke
  EXPECT_EQ(Drawn(), expected);
}

TEST_F(DrawingTest, DiagonalRepeatsAPixelAndAddModeCountsIt) {
  // dx = dy = 3: length 4.24 gives five points, (2, 2) twice, ending on (4, 4).
  DrawLineArrow(image.data(), 1, 1, 4, 4, 10, 0, 1);
  EXPECT_EQ(Drawn(), (Pixels{{1, 1}, {2, 2}, {3, 3}, {4, 4}}));
  EXPECT_EQ(At(2, 2), 20);
  EXPECT_EQ(At(4, 4), 10);
}

TEST_F(DrawingTest, ArrowBetweenNeighbouringPixels) {
  // Length exactly 1: the line is the start pixel alone (i = 0 < 1, i = 1 is
  // not), the end is left to the head.  By hand, in add mode so that every
  // point counts: the tick runs from (5, 3) to (5, 7) through the start; the
  // head strokes step from (6, 5) by (-cos 0.3, -+sin 0.3) = (-0.95534,
  // -+0.29552), through (5.045, 5 -+ 0.296), (4.089, 5 -+ 0.591), (3.134,
  // 5 -+ 0.887), (2.179, 5 -+ 1.182).  So (5, 5) is hit by the line, the tick
  // and both strokes, (6, 5) by both strokes.
  DrawLineArrow(image.data(), 5, 5, 6, 5, 10, 1, 1);
  std::map<std::pair<int, int>, int> expected{{{5, 5}, 40}, {{6, 5}, 20}};
  for (const auto& p : {std::pair{5, 3}, {5, 4}, {5, 6}, {5, 7},  // the rest of the tick
                        {4, 4}, {3, 4}, {2, 4}, {4, 6}, {3, 6}, {2, 6}}) {  // of the strokes
    expected[p] = 10;
  }
  std::map<std::pair<int, int>, int> drawn;
  for (const auto& p : Drawn()) drawn[p] = At(p.first, p.second);
  EXPECT_EQ(drawn, expected);
}

TEST_F(DrawingTest, LineIsClippedPixelByPixel) {
  DrawLineArrow(image.data(), -3, 2, 4, 2, 1, 0, 0);
  EXPECT_EQ(Drawn(), (Pixels{{0, 2}, {1, 2}, {2, 2}, {3, 2}}));
}

}  // namespace
