// The precision timer over scripted timer-chip readings, and over the real
// (monotonic clock) chip.
#include "station/precision_timer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <random>
#include <utility>
#include <vector>

#include "support/fake_devices.h"

namespace {

// k = 1/1,193,180 s per clock.
constexpr double k = 8.380965151946898e-07;

class PrecisionTimer : public testing::Test {
 protected:
  void SetUp() override { ResetPrecisionTimer(); }
  void TearDown() override { ResetPrecisionTimer(); }

  // Readings for the initialisation: one discarded, one that starts the total.
  void StartAt(std::uint32_t value) {
    PushPlain(value);
    PushPlain(value);
  }
  // A reading of V away from a reload (H is not FFh).
  void PushPlain(std::uint32_t value) {
    chip_.PushValue(value);
    ASSERT_NE(chip_.readings.back().high, 0xFF) << value;
  }
  void Read(int restart = 0) { ReadPrecisionTimer(restart, &total_, &interval_); }
  int Mean() const { return PrecisionTimerModule()->meanInterval; }

  FakeTimerChip chip_;
  double total_ = -1.0;
  double interval_ = -1.0;
};

TEST_F(PrecisionTimer, InitialisationSetsChannel0ToARateGeneratorWithTheFullCount) {
  StartAt(1000);
  Read();
  const std::vector<std::pair<int, int>> expected = {{0x43, 0x34}, {0x40, 0x00}, {0x40, 0x00}};
  EXPECT_EQ(chip_.writes, expected);
  EXPECT_EQ(total_, 0.0);
  EXPECT_EQ(interval_, 0.0);
  EXPECT_EQ(Mean(), 40000);
}

TEST_F(PrecisionTimer, FortyMillisecondStepsPullTheMeanUp) {
  // 0.04 s = 47,727.2 clocks: steps of 47,727.
  StartAt(1000);
  PushPlain(1000 + 47727);
  PushPlain(1000 + 2 * 47727);
  Read();
  EXPECT_NEAR(interval_, 0.04, k);
  // (47,727 + 99 x 40,000) / 100 = 4,007,727 / 100 -> 40,077.
  EXPECT_EQ(Mean(), 40077);
  Read();
  EXPECT_NEAR(interval_, 0.04, k);
  EXPECT_NEAR(total_, 0.08, 2 * k);
  // (47,727 + 99 x 40,077) / 100 = 4,015,350 / 100 -> 40,153 (40,153.5 truncated).
  EXPECT_EQ(Mean(), 40153);
}

TEST_F(PrecisionTimer, APauseOfTenSecondsKeepsTheMean) {
  // 10 s = 11,931,800 clocks, more than 5 M = 200,000.
  StartAt(1000);
  PushPlain(1000 + 11931800);
  Read();
  EXPECT_NEAR(interval_, 10.0, 1e-9);
  EXPECT_NEAR(total_, 10.0, 1e-9);
  EXPECT_EQ(Mean(), 40000);
}

TEST_F(PrecisionTimer, AReloadWhoseTickIsNotCountedYetAddsOneTick) {
  // Reading T = 10, H = FFh, L = 00h: V = 11 x 65,536 - 65,280 = 655,616,
  // 1,000 clocks before the previous V of 656,616.
  StartAt(656616);
  chip_.readings.push_back({10, 0xFF, 0x00});
  Read();
  // diff -1,000 + 65,536 = 64,536.
  EXPECT_DOUBLE_EQ(interval_, 64536 * k);
  EXPECT_DOUBLE_EQ(total_, 64536 * k);
  EXPECT_EQ(PrecisionTimerModule()->previous, 655616u + 65536u);
  // (64,536 + 3,960,000) / 100 = 40,245.36 -> 40,245.
  EXPECT_EQ(Mean(), 40245);
}

TEST_F(PrecisionTimer, AReloadReadOneTickTooFarIsTakenBack) {
  // Reading T = 20, H = FFh, L = 00h: V = 21 x 65,536 - 65,280 = 1,310,976,
  // 105,536 clocks after the previous V of 1,205,440.  e = 40,000 = M:
  // |e - M| = 0 is below half of |diff - M| and of |diff - 2M|.
  StartAt(1205440);
  chip_.readings.push_back({20, 0xFF, 0x00});
  Read();
  EXPECT_DOUBLE_EQ(interval_, 40000 * k);
  EXPECT_EQ(PrecisionTimerModule()->previous, 1310976u - 65536u);
  EXPECT_EQ(Mean(), 40000);
}

TEST_F(PrecisionTimer, MidnightWithTheCounterBelowTheMeanAdvancesByOneMean) {
  StartAt(960000);
  PushPlain(1000000);  // 40,000 clocks: M stays 40,000
  PushPlain(10000);    // the tick count restarted
  Read();
  EXPECT_DOUBLE_EQ(total_, 40000 * k);
  Read();
  // Carried: (1,000,000 - 960,000) + (40,000 - 10,000) clocks; total
  // 10,000 + 70,000 = 80,000 clocks, one mean interval after the last.
  EXPECT_DOUBLE_EQ(interval_, 40000 * k);
  EXPECT_DOUBLE_EQ(total_, 80000 * k);
  EXPECT_EQ(PrecisionTimerModule()->start, 0u);
  EXPECT_EQ(Mean(), 40000);
}

TEST_F(PrecisionTimer, MidnightWithTheCounterAboveTheMeanCountsFromZero) {
  StartAt(960000);
  PushPlain(1000000);
  PushPlain(50000);
  Read();
  Read();
  // Interval V k; total 50,000 + 40,000 carried = 90,000 clocks.
  EXPECT_DOUBLE_EQ(interval_, 50000 * k);
  EXPECT_DOUBLE_EQ(total_, 90000 * k);
}

TEST_F(PrecisionTimer, RestartStartsTheTotalAndTheMeanAgain) {
  StartAt(1000);
  PushPlain(1000 + 47727);
  PushPlain(500000);
  PushPlain(500000);
  PushPlain(500000);
  Read();
  EXPECT_EQ(Mean(), 40077);
  Read(1);
  EXPECT_EQ(total_, 0.0);
  EXPECT_EQ(interval_, 0.0);
  EXPECT_EQ(Mean(), 40000);
  EXPECT_EQ(chip_.writes.size(), 6u);  // the chip was set up twice
}

TEST_F(PrecisionTimer, AMeanPast21Point7MillionClocksDoesNotOverflow) {
  // 99 M exceeds 2^31 once M > 21,691,754.
  StartAt(1000);
  PushPlain(1000);
  PushPlain(1000 + 30001000);
  Read();
  PrecisionTimerModule()->meanInterval = 30000000;
  Read();
  // (30,001,000 + 99 x 30,000,000) / 100 = 3,000,001,000 / 100 = 30,000,010.
  EXPECT_EQ(Mean(), 30000010);
  EXPECT_DOUBLE_EQ(interval_, 30001000 * k);
}

// A chip read as one sample (as the platform's is) never races at a reload,
// so every interval is the true one, also for calls that come a tick (55
// ms) later than the running mean just as the count reloads: the case that
// a racing chip's repair takes for a reading one tick too far.  20,000
// calls at a rhythm of 88.9 ms (106,074 clocks) with up to +-5 ms of jitter;
// every eighth call is late by one tick and lands on a reload (H = FFh), the
// call before it moved by up to half a tick to make it so.
TEST_F(PrecisionTimer, AtomicReadingsAreNeverRepaired) {
  constexpr int kCalls = 20000;
  constexpr std::uint32_t kRhythm = 106074;  // 88.9 ms
  constexpr std::uint32_t kTick = 65536;
  chip_.atomicReadings = 1;
  std::mt19937 random(23);
  std::uniform_int_distribution<std::uint32_t> jitter(0, 11932);  // 0 to 10 ms
  std::uniform_int_distribution<std::uint32_t> withinReload(1, 256);

  std::vector<std::uint32_t> values = {1000};
  while (values.size() < kCalls + 1) {
    const std::uint32_t previous = values.back();
    if (values.size() % 8 == 7) {
      // This call and a late one after it: the late one at the reload
      // nearest to where it would fall, V mod 65536 in [1, 256] (H = FFh).
      const std::int64_t nominalLate = std::int64_t{previous} + 2 * kRhythm + kTick;
      std::int64_t late = nominalLate - nominalLate % kTick + withinReload(random);
      if (late + kTick - nominalLate < nominalLate - late) late += kTick;
      values.push_back(static_cast<std::uint32_t>(late - kRhythm - kTick));
      values.push_back(static_cast<std::uint32_t>(late));
    } else {
      values.push_back(previous + kRhythm - 5966 + jitter(random));
    }
  }
  values.resize(kCalls + 1);
  for (const std::uint32_t v : values) chip_.PushValue(v);
  chip_.readings.insert(chip_.readings.begin(), chip_.readings.front());  // the discarded first reading

  int atReload = 0;
  int wrong = 0;
  int firstWrong = -1;
  for (int i = 1; i <= kCalls; ++i) {
    Read();
    if (chip_.readings[static_cast<std::size_t>(i) + 1].high == 0xFF) ++atReload;
    const bool right = std::fabs(interval_ - (values[i] - values[i - 1]) * k) < 0.5 * k &&
                       std::fabs(total_ - (values[i] - values[0]) * k) < 1e-9;
    if (!right && wrong++ == 0) firstWrong = i;
  }
  EXPECT_GE(atReload, kCalls / 8 - 1);
  EXPECT_EQ(wrong, 0) << "first at call " << firstWrong;
}

TEST(RealPrecisionTimer, FiftyMillisecondsOfSleepReadAtLeastFiftyMilliseconds) {
  ResetPrecisionTimer();
  double total = 0.0;
  double interval = 0.0;
  ReadPrecisionTimer(1, &total, &interval);
  const timespec pause{0, 50000000};
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &pause, nullptr) != 0) {
  }
  ReadPrecisionTimer(0, &total, &interval);
  // 50 ms of the monotonic clock are at least 59,659 whole clocks, and
  // 59,659 k is 0.05 to within one unit in the last place.
  EXPECT_GE(interval, 0.05 - 1e-15);
  EXPECT_LT(interval, 5.0);
  EXPECT_GE(total, interval);
  ResetPrecisionTimer();
}

}  // namespace
