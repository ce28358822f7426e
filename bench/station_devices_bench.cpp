// The station's real devices against what they stand on:
// - ReadPrecisionTimer on the real timer chip (the monotonic clock) against
//   one clock_gettime(CLOCK_MONOTONIC) call;
// - SendComString of 1,000 characters to COM1, one end of a socat
//   pseudo-terminal pair whose other end is drained by a thread, against
//   its 200 pauses of 1 ms (a nominal 200 ms, timed by hand), beside the
//   same pauses slept alone.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "platform/ports.h"
#include "platform/uart.h"
#include "station/precision_timer.h"
#include "station/serial_output.h"
#include "support/pty_pair.h"
#include "support/ratio_reporter.h"

namespace {

void BM_ReadPrecisionTimer(benchmark::State& state) {
  ResetPrecisionTimer();
  double total = 0.0;
  double interval = 0.0;
  ReadPrecisionTimer(1, &total, &interval);
  for (auto _ : state) {
    ReadPrecisionTimer(0, &total, &interval);
    benchmark::DoNotOptimize(total);
    benchmark::DoNotOptimize(interval);
  }
  state.counters["items"] = 1;
}
BENCHMARK(BM_ReadPrecisionTimer);

void BM_ClockGettimeMonotonic(benchmark::State& state) {
  timespec now{};
  for (auto _ : state) {
    clock_gettime(CLOCK_MONOTONIC, &now);
    benchmark::DoNotOptimize(now);
  }
  state.counters["items"] = 1;
}
BENCHMARK(BM_ClockGettimeMonotonic);

constexpr int kCharacters = 1000;

void BM_SendComString(benchmark::State& state) {
  PtyPair pair;
  if (!pair.Ready()) {
    state.SkipWithError("socat is needed (scripts/install-deps)");
    return;
  }
  setenv("KESTRIX_COM1", pair.First().c_str(), 1);
  ResetSerialPorts();
  ResetSerialOutput();

  // The far end takes everything, so the line never fills.
  const int far = open(pair.Second().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  std::atomic<bool> running{true};
  std::atomic<long> drained{0};
  std::thread drain([&] {
    char buffer[4096];
    while (running) {
      pollfd ready{far, POLLIN, 0};
      if (poll(&ready, 1, 50) <= 0) continue;
      const ssize_t n = read(far, buffer, sizeof buffer);
      if (n > 0) drained += n;
    }
  });

  const std::string text(kCharacters, 'M');
  InitComPort(1);
  for (auto _ : state) SendComString(1, text.c_str());
  state.counters["items"] = 1;

  running = false;
  drain.join();
  close(far);
  ResetSerialOutput();
  ResetSerialPorts();
  unsetenv("KESTRIX_COM1");
}
BENCHMARK(BM_SendComString)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

// The pauses as the host sleeps them: how much of the excess over the
// nominal 200 ms is the scheduler's wake-up latency rather than the writes.
void BM_SleptPauses(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < kCharacters / 5; ++i) DelayMs(1);
  }
  state.counters["items"] = 1;
}
BENCHMARK(BM_SleptPauses)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

// The pauses alone: 1,000 / 5 = 200 pauses of 1 ms.
void BM_NominalPauses(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(0.2);
  state.counters["items"] = 1;
}
BENCHMARK(BM_NominalPauses)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunWithRatios(
      argc, argv,
      {{"BM_ReadPrecisionTimer", "BM_ClockGettimeMonotonic"},
       {"BM_SendComString/iterations:10/real_time", "BM_NominalPauses/iterations:10/manual_time"},
       {"BM_SleptPauses/iterations:10/real_time", "BM_NominalPauses/iterations:10/manual_time"}});
}
