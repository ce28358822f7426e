// A console reporter that also prints, after the run, the time per item of
// chosen benchmarks relative to a reference benchmark of the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Each pair: (benchmark name, reference benchmark name).
  explicit RatioReporter(std::vector<std::pair<std::string, std::string>> pairs)
      : pairs_(std::move(pairs)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      const auto items = run.counters.find("items");
      if (items == run.counters.end()) continue;
      // Real time of one item in nanoseconds.
      const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      nsPerItem_[run.benchmark_name()] = seconds * 1e9 / items->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-44s %12s %12s %8s\n", "benchmark / reference", "ns per item", "reference",
                "ratio");
    for (const auto& [name, reference] : pairs_) {
      const auto a = nsPerItem_.find(name);
      const auto b = nsPerItem_.find(reference);
      if (a == nsPerItem_.end() || b == nsPerItem_.end()) continue;
      std::printf("%-44s %12.2f %12.2f %8.3f\n", (name + " / " + reference).c_str(), a->second,
                  b->second, a->second / b->second);
    }
  }

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
  std::map<std::string, double> nsPerItem_;
};

// Runs the registered benchmarks with a RatioReporter for `pairs`.
inline int RunWithRatios(int argc, char** argv,
                         std::vector<std::pair<std::string, std::string>> pairs) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(std::move(pairs));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
