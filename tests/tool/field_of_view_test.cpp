#include "tool/field_of_view.h"

#include <gtest/gtest.h>

#include <string>

#include "support/plate_support.h"

namespace {

// The frame-border polygon of a PAL frame, worked by hand:
// y = 287 c / 10 and x = 383 c / 10 in integer division.
TEST(BorderPoint, PalPolygonRunsRoundTheFrame) {
  const int leftY[10] = {0, 28, 57, 86, 114, 143, 172, 200, 229, 258};
  const int bottomX[10] = {0, 38, 76, 114, 153, 191, 229, 268, 306, 344};
  for (int c = 0; c < 10; ++c) {
    int x = -1;
    int y = -1;
    BorderPoint(c, 384, 288, &x, &y);  // left edge, downwards
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, leftY[c]);
    BorderPoint(10 + c, 384, 288, &x, &y);  // bottom edge, to the right
    EXPECT_EQ(x, bottomX[c]);
    EXPECT_EQ(y, 287);
    BorderPoint(20 + c, 384, 288, &x, &y);  // right edge, upwards from the corner
    EXPECT_EQ(x, 383);
    EXPECT_EQ(y, c == 0 ? 287 : leftY[10 - c]);
    BorderPoint(30 + c, 384, 288, &x, &y);  // top edge, to the left from the corner
    EXPECT_EQ(x, c == 0 ? 383 : bottomX[10 - c]);
    EXPECT_EQ(y, 0);
  }
}

TEST(BorderPoint, NtscCornersAndLastPoint) {
  // 319 c / 10 and 239 c / 10 by hand.
  struct Expected {
    int index, x, y;
  };
  for (const Expected e : {Expected{0, 0, 0}, Expected{5, 0, 119}, Expected{10, 0, 239},
                           Expected{15, 159, 239}, Expected{20, 319, 239}, Expected{30, 319, 0},
                           Expected{39, 31, 0}}) {
    int x = -1;
    int y = -1;
    BorderPoint(e.index, 320, 240, &x, &y);
    EXPECT_EQ(x, e.x) << e.index;
    EXPECT_EQ(y, e.y) << e.index;
  }
}

TEST(FormatLineHeader, FollowsTheLineLayout) {
  auto record = NewClearedPlate();
  record->Latitude = 51.5F;
  record->Longitude = 13.25F;
  record->Altitude = 120;
  char text[512];
  FormatLineHeader(text, sizeof text, "CAM1", 'f', "ff0000", record.get());
  EXPECT_STREQ(text, "CAM1,ffff0000,51.5000,13.2500,120");
  FormatLineHeader(text, sizeof text, "", '7', "408080", record.get());
  EXPECT_STREQ(text, ",7f408080,51.5000,13.2500,120");  // an empty name
  record->Latitude = -33.87F;
  record->Longitude = -70.5F;
  record->Altitude = 0;
  FormatLineHeader(text, sizeof text, "Cam, east", 'f', "000000", record.get());
  EXPECT_STREQ(text, "Cam, east,ff000000,-33.8700,-70.5000,0");  // commas as typed
}

}  // namespace
