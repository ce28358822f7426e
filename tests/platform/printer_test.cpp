// The real printers: devices named by environment variables.
#include "platform/printer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "support/temp_dir.h"

namespace {

class RealPrinter : public testing::Test {
 protected:
  void TearDown() override {
    ResetPrinters();
    unsetenv("KESTRIX_LPT1");
    unsetenv("KESTRIX_LPT2");
  }
  TempDir dir_;
};

TEST_F(RealPrinter, IsReadyWhenItsDeviceOpensWithoutWaiting) {
  WriteFileBytes(dir_.File("lp1"), "");
  ASSERT_EQ(mkfifo(dir_.File("fifo").c_str(), 0600), 0);

  setenv("KESTRIX_LPT2", dir_.File("lp1").c_str(), 1);
  EXPECT_EQ(PrinterInitialise(1), PrinterNotBusy | PrinterSelected);
  setenv("KESTRIX_LPT2", dir_.File("missing").c_str(), 1);
  EXPECT_EQ(PrinterInitialise(1), PrinterTimeOut);
  // A device that nobody serves (a pipe without a reader) is not ready,
  // and the test does not wait for it.
  const auto start = std::chrono::steady_clock::now();
  setenv("KESTRIX_LPT2", dir_.File("fifo").c_str(), 1);
  EXPECT_EQ(PrinterInitialise(1), PrinterTimeOut);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST_F(RealPrinter, TextGoesToPrnThroughABufferedStream) {
  WriteFileBytes(dir_.File("lp0"), "");
  setenv("KESTRIX_LPT1", dir_.File("lp0").c_str(), 1);
  PrinterWrite("Sun set ");
  PrinterWrite("17:02\n");
  EXPECT_EQ(ReadFileBytes(dir_.File("lp0")), "");  // not flushed yet
  ResetPrinters();
  EXPECT_EQ(ReadFileBytes(dir_.File("lp0")), "Sun set 17:02\n");
}

TEST_F(RealPrinter, TextForAMissingDeviceIsDropped) {
  setenv("KESTRIX_LPT1", dir_.File("missing").c_str(), 1);
  PrinterWrite("lost");
  ResetPrinters();
  EXPECT_FALSE(std::filesystem::exists(dir_.File("missing")));
}

}  // namespace
