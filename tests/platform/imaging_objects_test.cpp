// Objects of the imaging layer: identifiers, the order of frees, children
// that share their parent's pixels and the whole-buffer operations.  The
// expected pixels are worked out by hand from the rectangles involved.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/imaging.h"
#include "platform/imaging_fixture.h"
#include "support/case_name.h"

namespace {

using ImagingObjects = ImagingTest;

// Walks the display path from start to end: a display, a displayable buffer of the display's
// 1024x768 size, and a child of it, then shown, taken off and freed in the reverse order of their
// dependencies.
TEST_F(ImagingObjects, DisplayRoadAllocatesAndFreesEveryObject) {
  const long disp = MdispAlloc(sys_, M_DEFAULT, "1024x768x8PP", M_DEFAULT, nullptr);
  long screen = 0;
  long child = 0;
  // The call both returns the new identifier and stores it through its last argument; the two must
  // be the same value.
  EXPECT_EQ(MbufAlloc2d(sys_, 1024, 768, ImagingType8Bit, ImagingAttrDisplayable, &screen), screen);
  EXPECT_EQ(MbufChild2d(screen, 320, 240, 384, 288, &child), child);
  ASSERT_NE(disp, 0);
  ASSERT_NE(screen, 0);
  ASSERT_NE(child, 0);
  // Identifiers are distinct and none is 0.
  const std::set<long> ids{app_, sys_, disp, screen, child};
  EXPECT_EQ(ids.size(), 5U);
  EXPECT_EQ(ids.count(0), 0U);
  // Five live objects: the fixture's application and system, plus the display, the screen and the
  // child.
  EXPECT_EQ(ImagingLiveObjects(), 5);

  // The buffer is taken off the display before any free, because a shown buffer and a display that
  // shows one are refused (see the tests below).
  MdispSelect(disp, screen);
  MdispDeselect(disp, screen);
  // The child goes before its parent, and both go before the display.
  MbufFree(child);
  MbufFree(screen);
  MdispFree(disp);
  EXPECT_EQ(ImagingLiveObjects(), 2);  // the fixture's application and system
}

// A free out of order is refused; the object stays alive until its
// dependants are gone.
struct OutOfOrderCase {
  const char* name;
  // Frees one object too early.
  std::function<void(long sys, long app, long disp, long screen, long child)> tooEarly;
};

// gtest prints a parameter through this overload in failure messages; only the name is printed,
// never the std::function.
void PrintTo(const OutOfOrderCase& c, std::ostream* os) { *os << c.name; }

class OutOfOrderFree : public ImagingTest, public ::testing::WithParamInterface<OutOfOrderCase> {};

// Builds a chain in which each object has a dependant (child on screen, screen on display, buffers
// on system, system on application), frees one too early and checks that nothing was freed.
TEST_P(OutOfOrderFree, IsRefusedAndTheObjectStaysLive) {
  // Refused frees would print errors; printing is turned back on at the end.
  MappControl(ImagingErrorPrint, ImagingPrintDisable);
  const long disp = MdispAlloc(sys_, M_DEFAULT, "1024x768x8PP", M_DEFAULT, nullptr);
  const long screen = MbufAlloc2d(sys_, 1024, 768, ImagingType8Bit, ImagingAttrDisplayable, nullptr);
  const long child = MbufChild2d(screen, 1, 1, 10, 10, nullptr);
  MdispSelect(disp, screen);
  ASSERT_EQ(ImagingLiveObjects(), 5);

  GetParam().tooEarly(sys_, app_, disp, screen, child);
  EXPECT_EQ(ImagingLiveObjects(), 5);
  // The child still works on its parent's pixels.
  MbufClear(child, 9);
  // The child starts at (1, 1) of a 1024-pixel-wide screen, so its first pixel is screen index 1 *
  // 1024 + 1 = 1025.
  EXPECT_EQ(Pixels(screen)[1024 + 1], 9);

  // The proper order still works after the refused free; the application and system are left to
  // the fixture.
  MdispDeselect(disp, screen);
  MbufFree(child);
  MbufFree(screen);
  MdispFree(disp);
  MappControl(ImagingErrorPrint, ImagingPrintEnable);
}

// ParentBeforeChild frees a screen that has a child, DisplayThatShows a display with a selected
// buffer, SystemWithBuffers a system that owns buffers and a display, ApplicationWithSystem the
// application that owns the system.
INSTANTIATE_TEST_SUITE_P(
    Frees, OutOfOrderFree,
    ::testing::Values(
        OutOfOrderCase{"ParentBeforeChild", [](long, long, long, long screen, long) { MbufFree(screen); }},
        OutOfOrderCase{"DisplayThatShows", [](long, long, long disp, long, long) { MdispFree(disp); }},
        OutOfOrderCase{"SystemWithBuffers", [](long sys, long, long, long, long) { MsysFree(sys); }},
        OutOfOrderCase{"ApplicationWithSystem", [](long, long app, long, long, long) { MappFree(app); }}),
    CaseName());

TEST_F(ImagingObjects, ShownBufferIsNotFreed) {
  MappControl(ImagingErrorPrint, ImagingPrintDisable);
  const long disp = MdispAlloc(sys_, M_DEFAULT, "1024x768x8PP", M_DEFAULT, nullptr);
  const long screen = MbufAlloc2d(sys_, 1024, 768, ImagingType8Bit, ImagingAttrDisplayable, nullptr);
  MdispSelect(disp, screen);
  MbufFree(screen);
  // Still 4 (application, system, display, screen): the free of the shown buffer was refused, so
  // the second free after deselection is the one that counts.
  EXPECT_EQ(ImagingLiveObjects(), 4);
  MdispDeselect(disp, screen);
  MbufFree(screen);
  MdispFree(disp);
  MappControl(ImagingErrorPrint, ImagingPrintEnable);
}

TEST_F(ImagingObjects, ChildrenShareTheirParentsPixels) {
  const long parent = MbufAlloc2d(sys_, 10, 8, ImagingType8Bit, ImagingAttrImage, nullptr);
  // Covers parent columns 2 to 5 of rows 3 and 4.
  const long child = MbufChild2d(parent, 2, 3, 4, 2, nullptr);
  const long grandchild = MbufChild2d(child, 1, 1, 2, 1, nullptr);  // parent's (3, 4) and (4, 4)
  MbufClear(child, 7);
  MbufClear(grandchild, 200);
  const std::uint8_t row[] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The put overwrites every child pixel, so neither the 7 nor the 200 survives; the grandchild
  // sees child row 1, columns 1 and 2, that is row[5] and row[6], 6 and 7.
  MbufPut(child, row);  // child rows (1 2 3 4) and (5 6 7 8)

  // Pixels outside the child keep the 0 of a new buffer.
  std::vector<std::uint8_t> expected(80, 0);
  for (std::size_t i = 0; i < 4; ++i) {
    expected[3 * 10 + 2 + i] = row[i];
    expected[4 * 10 + 2 + i] = row[4 + i];
  }
  EXPECT_EQ(Pixels(parent), expected);
  EXPECT_EQ(Pixels(grandchild), (std::vector<std::uint8_t>{6, 7}));
  // A child reports its own size, not its parent's.
  EXPECT_EQ(MbufInquire(child, ImagingSizeX, nullptr), 4);
  EXPECT_EQ(MbufInquire(child, ImagingSizeY, nullptr), 2);

  MbufFree(grandchild);
  MbufFree(child);
  MbufFree(parent);
}

// A requested child's position and size in its parent's coordinates.
struct Rect {
  long x, y, width, height;
};

void PrintTo(const Rect& r, std::ostream* os) { *os << r.width << "x" << r.height << "@" << r.x << "," << r.y; }

class ChildOutsideParent : public ImagingTest, public ::testing::WithParamInterface<Rect> {};

// Every case leaves the 10x8 parent or is empty: the call gives 0, stores 0 over the -1, and only
// the application, system and parent stay live.
TEST_P(ChildOutsideParent, GivesNoBuffer) {
  MappControl(ImagingErrorPrint, ImagingPrintDisable);
  const long parent = MbufAlloc2d(sys_, 10, 8, ImagingType8Bit, ImagingAttrImage, nullptr);
  long child = -1;
  const Rect r = GetParam();
  EXPECT_EQ(MbufChild2d(parent, r.x, r.y, r.width, r.height, &child), 0);
  EXPECT_EQ(child, 0);
  EXPECT_EQ(ImagingLiveObjects(), 3);
  MbufFree(parent);
  MappControl(ImagingErrorPrint, ImagingPrintEnable);
}

// Cases: negative x, negative y, right edge 9 + 2 = 11 past 10, bottom 7 + 2 = 9 past 8, zero
// width, zero height, width 11, and a width so large that 5 plus it passes the largest 32-bit
// value.
INSTANTIATE_TEST_SUITE_P(Rectangles, ChildOutsideParent,
                         ::testing::Values(Rect{-1, 0, 2, 2}, Rect{0, -1, 2, 2}, Rect{9, 0, 2, 1},
                                           Rect{0, 7, 1, 2}, Rect{0, 0, 0, 1}, Rect{0, 0, 1, 0},
                                           Rect{0, 0, 11, 8}, Rect{5, 5, 0x7fffffffL, 1}),
                         PrintedName());

TEST_F(ImagingObjects, InquiryAnswersSizeBandsAndBits) {
  const long buf = MbufAlloc2d(sys_, 384, 288, ImagingType8Bit, ImagingAttrImage, nullptr);
  // Each inquiry also stores its answer through this int; an 8-bit grey buffer answers 1 band of 8
  // bits.
  int value = -1;
  EXPECT_EQ(MbufInquire(buf, ImagingSizeX, &value), 384);
  EXPECT_EQ(value, 384);
  EXPECT_EQ(MbufInquire(buf, ImagingSizeY, &value), 288);
  EXPECT_EQ(MbufInquire(buf, ImagingSizeBand, &value), 1);
  EXPECT_EQ(MbufInquire(buf, ImagingSizeBit, &value), 8);
  MappControl(ImagingErrorPrint, ImagingPrintDisable);
  // An unknown item gives 0 and stores 0, as does an identifier that names no object or one that
  // is not a buffer.
  EXPECT_EQ(MbufInquire(buf, 1004, &value), 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(MbufInquire(buf + 1000, ImagingSizeX, &value), 0);
  EXPECT_EQ(MbufInquire(sys_, ImagingSizeX, &value), 0);  // a system is no buffer
  MappControl(ImagingErrorPrint, ImagingPrintEnable);
  MbufFree(buf);
}

// Levels are rounded to the nearest integer and limited to 0..255: 64.4 gives 64, 127.5 gives 128,
// 300 gives 255 and -5 gives 0.
TEST_F(ImagingObjects, ClearRoundsAndLimitsTheLevel) {
  const long buf = MbufAlloc2d(sys_, 3, 1, ImagingType8Bit, ImagingAttrImage, nullptr);
  EXPECT_EQ(Pixels(buf), (std::vector<std::uint8_t>{0, 0, 0}));  // new buffers are black
  const struct {
    double value;
    std::uint8_t level;
  } cases[] = {{64.0, 64}, {64.4, 64}, {127.5, 128}, {300.0, 255}, {-5.0, 0}, {255.0, 255}};
  for (const auto& c : cases) {
    MbufClear(buf, c.value);
    EXPECT_EQ(Pixels(buf), (std::vector<std::uint8_t>(3, c.level))) << c.value;
  }
  MbufFree(buf);
}

// Only the area common to both sizes is copied: 2x2 into 3x3 writes the top-left 2x2 and leaves
// the 9s; 3x3 into 2x2 takes 10, 20 of row 0 and 40, 50 of row 1.
TEST_F(ImagingObjects, CopyMovesTheCommonAreaAndLeavesTheRest) {
  const long small = MbufAlloc2d(sys_, 2, 2, ImagingType8Bit, ImagingAttrImage, nullptr);
  const long large = MbufAlloc2d(sys_, 3, 3, ImagingType8Bit, ImagingAttrImage, nullptr);
  const std::uint8_t four[] = {1, 2, 3, 4};
  MbufPut(small, four);
  MbufClear(large, 9);
  MbufCopy(small, large);
  EXPECT_EQ(Pixels(large), (std::vector<std::uint8_t>{1, 2, 9, 3, 4, 9, 9, 9, 9}));
  const std::uint8_t nine[] = {10, 20, 30, 40, 50, 60, 70, 80, 90};
  MbufPut(large, nine);
  MbufCopy(large, small);
  EXPECT_EQ(Pixels(small), (std::vector<std::uint8_t>{10, 20, 40, 50}));
  MbufFree(large);
  MbufFree(small);
}

// The children share rows 1 to 3; copying row by row from the top would give 1 1 1 1 1, a copy as
// if through a temporary gives 1 1 2 3 4.
TEST_F(ImagingObjects, CopyBetweenOverlappingChildrenOfOneParent) {
  const long parent = MbufAlloc2d(sys_, 1, 5, ImagingType8Bit, ImagingAttrImage, nullptr);
  const std::uint8_t column[] = {1, 2, 3, 4, 5};
  MbufPut(parent, column);
  const long upper = MbufChild2d(parent, 0, 0, 1, 4, nullptr);
  const long lower = MbufChild2d(parent, 0, 1, 1, 4, nullptr);
  MbufCopy(upper, lower);  // rows 0..3 onto rows 1..4, as if through a copy
  EXPECT_EQ(Pixels(parent), (std::vector<std::uint8_t>{1, 1, 2, 3, 4}));
  // The lower child now holds 1 2 3 4, which lands on rows 0 to 3; row 4 keeps its 4.
  MbufCopy(lower, upper);
  EXPECT_EQ(Pixels(parent), (std::vector<std::uint8_t>{1, 2, 3, 4, 4}));
  MbufFree(lower);
  MbufFree(upper);
  MbufFree(parent);
}

// Refused: element type 16, attribute 0x99, width 0, height -1, width 70000, an application as
// owner, the display formats "huge" and 24-bit, and an unknown system; the identifier is set to 0
// and no object is added.
TEST_F(ImagingObjects, BadRequestsGiveZeroAndAllocateNothing) {
  MappControl(ImagingErrorPrint, ImagingPrintDisable);
  long id = -1;
  EXPECT_EQ(MbufAlloc2d(sys_, 10, 10, 16, ImagingAttrImage, &id), 0);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(MbufAlloc2d(sys_, 10, 10, ImagingType8Bit, 0x99, nullptr), 0);
  EXPECT_EQ(MbufAlloc2d(sys_, 0, 10, ImagingType8Bit, ImagingAttrImage, nullptr), 0);
  EXPECT_EQ(MbufAlloc2d(sys_, 10, -1, ImagingType8Bit, ImagingAttrImage, nullptr), 0);
  EXPECT_EQ(MbufAlloc2d(sys_, 70000, 10, ImagingType8Bit, ImagingAttrImage, nullptr), 0);
  EXPECT_EQ(MbufAlloc2d(app_, 10, 10, ImagingType8Bit, ImagingAttrImage, nullptr), 0);
  EXPECT_EQ(MdispAlloc(sys_, M_DEFAULT, "huge", M_DEFAULT, nullptr), 0);
  EXPECT_EQ(MdispAlloc(sys_, M_DEFAULT, "1024x768x24", M_DEFAULT, nullptr), 0);
  EXPECT_EQ(MsysAlloc("M_SYSTEM_OTHER", M_DEFAULT, M_DEFAULT, nullptr), 0);
  EXPECT_EQ(ImagingLiveObjects(), 2);
  // Frees of unknown identifiers change nothing.
  MbufFree(12345);
  MdispFree(0);
  EXPECT_EQ(ImagingLiveObjects(), 2);
  MappControl(ImagingErrorPrint, ImagingPrintEnable);
}

// Without the fixture there is no application, so the system is refused and nothing stays live.
TEST(ImagingWithoutApplication, SystemNeedsAnApplication) {
  MappControl(ImagingErrorPrint, ImagingPrintDisable);
  EXPECT_EQ(MsysAlloc(ImagingSystemVga, M_DEFAULT, M_DEFAULT, nullptr), 0);
  EXPECT_EQ(ImagingLiveObjects(), 0);
  MappControl(ImagingErrorPrint, ImagingPrintEnable);
}

// Neither select takes: one buffer is not displayable, the other is not 1024x768, so buffers and
// display can be freed in any order.
TEST_F(ImagingObjects, OnlyADisplayableBufferOfTheDisplaysSizeIsShown) {
  MappControl(ImagingErrorPrint, ImagingPrintDisable);
  const long disp = MdispAlloc(sys_, M_DEFAULT, "1024x768x8PP", M_DEFAULT, nullptr);
  const long plain = MbufAlloc2d(sys_, 1024, 768, ImagingType8Bit, ImagingAttrImage, nullptr);
  const long small = MbufAlloc2d(sys_, 640, 480, ImagingType8Bit, ImagingAttrDisplayable, nullptr);
  MdispSelect(disp, plain);
  MdispSelect(disp, small);
  // Nothing is shown, so both buffers and the display can be freed at once.
  MbufFree(plain);
  MbufFree(small);
  MdispFree(disp);
  EXPECT_EQ(ImagingLiveObjects(), 2);
  MappControl(ImagingErrorPrint, ImagingPrintEnable);
}

}  // namespace
