// Lines, rectangles and text.  Expected pixels are worked out by hand: a
// line takes the pixel nearest to the ideal line in each column (or row,
// for steep lines); a rectangle is the outline through both corners; a text
// cell is 8 x 12 pixels with the glyph's 5 x 9 design one pixel in from the
// top-left corner.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/imaging.h"
#include "platform/imaging_fixture.h"

namespace {

class Graphics : public ImagingTest {
 protected:
  // The buffer as text rows: '#' for 255, '-' for the text background 64,
  // '.' for 0.
  static std::vector<std::string> Picture(long buf) {
    const int width = static_cast<int>(MbufInquire(buf, ImagingSizeX, nullptr));
    const std::vector<std::uint8_t> pixels = Pixels(buf);
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < pixels.size(); i += static_cast<std::size_t>(width)) {
      std::string row;
      for (int x = 0; x < width; ++x) {
        const std::uint8_t p = pixels[i + static_cast<std::size_t>(x)];
        row += p == 255 ? '#' : p == 64 ? '-' : p == 0 ? '.' : '?';
      }
      rows.push_back(row);
    }
    return rows;
  }
};

TEST_F(Graphics, LinesTakeTheNearestPixelAndBothEnds) {
  const long buf = MbufAlloc2d(sys_, 7, 4, ImagingType8Bit, ImagingAttrImage, nullptr);
  // y = x / 3 rounds to 0 0 1 1 1 2 2.
  MgraLine(M_DEFAULT, buf, 0, 0, 6, 2);
  EXPECT_EQ(Picture(buf), (std::vector<std::string>{"##.....", "..###..", ".....##", "......."}));
  MbufClear(buf, 0);
  MgraLine(M_DEFAULT, buf, 6, 2, 0, 0);  // the same pixels backwards
  EXPECT_EQ(Picture(buf), (std::vector<std::string>{"##.....", "..###..", ".....##", "......."}));
  MbufClear(buf, 0);
  MgraLine(M_DEFAULT, buf, 3, 3, 0, 0);  // diagonal
  MgraLine(M_DEFAULT, buf, 5, 0, 5, 3);  // vertical
  MgraLine(M_DEFAULT, buf, 6, 1, 6, 1);  // a single point
  EXPECT_EQ(Picture(buf), (std::vector<std::string>{"#....#.", ".#...##", "..#..#.", "...#.#."}));
  MbufFree(buf);
}

TEST_F(Graphics, LinesAreClippedAtTheBorder) {
  const long buf = MbufAlloc2d(sys_, 6, 3, ImagingType8Bit, ImagingAttrImage, nullptr);
  MgraLine(M_DEFAULT, buf, -5, 1, 20, 1);
  MgraLine(M_DEFAULT, buf, -2, -2, 2, 2);  // enters at (0, 0)
  MgraLine(M_DEFAULT, buf, 10, -3, 10, 30);  // misses the buffer
  EXPECT_EQ(Picture(buf), (std::vector<std::string>{"#.....", "######", "..#..."}));
  MappControl(ImagingErrorPrint, ImagingPrintDisable);
  MgraLine(M_DEFAULT, buf, 0, 0, 0x7fffffffL, 0);  // refused, not drawn for ages
  EXPECT_EQ(Picture(buf)[0], "#.....");
  MbufFree(buf);
}

TEST_F(Graphics, RectangleIsTheOutlineThroughBothCorners) {
  const long buf = MbufAlloc2d(sys_, 7, 6, ImagingType8Bit, ImagingAttrImage, nullptr);
  MgraRect(M_DEFAULT, buf, 1, 1, 4, 3);
  MgraRect(M_DEFAULT, buf, 6, 5, 5, 4);  // corners in either order
  EXPECT_EQ(Picture(buf), (std::vector<std::string>{".......", ".####..", ".#..#..", ".####..", ".....##",
                                                     ".....##"}));
  MbufFree(buf);
}

// The frame of the marking screen: one pixel outside a child's rectangle.
TEST_F(Graphics, FrameAroundAChildLeavesTheChildFree) {
  const long screen = MbufAlloc2d(sys_, 1024, 768, ImagingType8Bit, ImagingAttrDisplayable, nullptr);
  const long child = MbufChild2d(screen, 320, 240, 384, 288, nullptr);
  MbufClear(screen, 64);
  MgraRect(M_DEFAULT, screen, 319, 239, 704, 528);
  MbufClear(child, 0);
  const std::vector<std::uint8_t> pixels = Pixels(screen);
  const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * 1024 + static_cast<std::size_t>(x)]; };
  EXPECT_EQ(at(319, 239), 255);
  EXPECT_EQ(at(704, 528), 255);
  EXPECT_EQ(at(500, 239), 255);
  EXPECT_EQ(at(319, 400), 255);
  EXPECT_EQ(at(320, 240), 0);
  EXPECT_EQ(at(703, 527), 0);
  EXPECT_EQ(at(318, 239), 64);
  EXPECT_EQ(at(705, 529), 64);
  MbufFree(child);
  MbufFree(screen);
}

TEST_F(Graphics, TextFillsItsCellsWithTheBackColour) {
  const long buf = MbufAlloc2d(sys_, 20, 13, ImagingType8Bit, ImagingAttrImage, nullptr);
  MgraBackColor(M_DEFAULT, 64);
  MgraText(M_DEFAULT, buf, 0, 0, "Ag");
  // The designs of "A" and "g"; the cell's last row stays 0 below the text.
  EXPECT_EQ(Picture(buf), (std::vector<std::string>{
                              "----------------....",
                              "--###-----------....",
                              "-#---#----------....",
                              "-#---#----####--....",
                              "-#####---#---#--....",
                              "-#---#---#---#--....",
                              "-#---#---#---#--....",
                              "-#---#----####--....",
                              "-------------#--....",
                              "----------###---....",
                              "----------------....",
                              "----------------....",
                              "...................."}));
  MgraBackColor(M_DEFAULT, 0);
  MbufFree(buf);
}

TEST_F(Graphics, TextIsClippedAndUnknownCharactersAreBlankCells) {
  const long buf = MbufAlloc2d(sys_, 12, 12, ImagingType8Bit, ImagingAttrImage, nullptr);
  MgraBackColor(M_DEFAULT, 64);
  MgraText(M_DEFAULT, buf, -4, 0, "I\xf8");
  // The right half of "I" (columns 4 to 7 of its cell: the ends of its
  // two bars), then a blank cell cut at the border.
  std::vector<std::string> expected(12, "------------");
  expected[1] = "#-----------";
  expected[7] = "#-----------";
  EXPECT_EQ(Picture(buf), expected);
  MgraBackColor(M_DEFAULT, 0);
  MbufFree(buf);
}

}  // namespace
