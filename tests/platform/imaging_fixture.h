// A live application and system for each test, and the check that the test
// freed everything else it allocated.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/imaging.h"

class ImagingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Never a window in unit tests, whatever the environment offers.
    ::setenv("KESTRIX_HEADLESS", "1", 1);
    ASSERT_EQ(ImagingLiveObjects(), 0);
    app_ = MappAlloc(M_DEFAULT, nullptr);
    sys_ = MsysAlloc(ImagingSystemVga, M_DEFAULT, M_DEFAULT, nullptr);
    ASSERT_NE(app_, 0);
    ASSERT_NE(sys_, 0);
  }
  void TearDown() override {
    MsysFree(sys_);
    MappFree(app_);
    EXPECT_EQ(ImagingLiveObjects(), 0) << "an imaging object was not freed";
  }

  // All pixels of buffer `buf` (every band) as MbufGet delivers them.
  static std::vector<std::uint8_t> Pixels(long buf) {
    const long bytes = MbufInquire(buf, ImagingSizeX, nullptr) * MbufInquire(buf, ImagingSizeY, nullptr) *
                       MbufInquire(buf, ImagingSizeBand, nullptr);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(bytes));
    MbufGet(buf, pixels.data());
    return pixels;
  }

  long app_ = 0;
  long sys_ = 0;
};
