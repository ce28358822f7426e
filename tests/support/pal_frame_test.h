// The base fixture of the calibration tests: the shared settings and every
// calibration module at program start, and a PAL frame (384 x 288 pixels),
// before and after each test.  A derived fixture calls PalFrameTest::SetUp()
// first and adds its own settings.
#pragma once

#include <gtest/gtest.h>

#include "common/globals.h"
#include "support/module_reset.h"

inline constexpr int PalWidth = 384;
inline constexpr int PalHeight = 288;

class PalFrameTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetCalibrationModules();
    ResetSharedSettings();
    ImageWidth = PalWidth;
    ImageHeight = PalHeight;
  }
  void TearDown() override {
    ResetCalibrationModules();
    ResetSharedSettings();
  }
};

// PalFrameTest with a parameter.
template <class Param>
class PalFrameTestWithParam : public PalFrameTest, public testing::WithParamInterface<Param> {};

// PalFrameTest with what the tool sets before it reads a reference star
// file: unguided mode and no evening date.
class PalReadingTest : public PalFrameTest {
 protected:
  void SetUp() override {
    PalFrameTest::SetUp();
    OperationMode = 0;
    EveningDateFlag = 0;
  }
};
