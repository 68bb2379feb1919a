// Time per call of the library routines on their worst-case inputs of 255
// characters, next to their literal transcriptions: benchmarks named
// <routine>[/<case>]/library and .../literal. bench/measure.sh turns the
// figures into the table of the README.
#include <benchmark/benchmark.h>

#include "cases.h"

int main(int argc, char** argv) {
  static const std::vector<bench::Case> cases = bench::all_cases();
  for (const bench::Case& c : cases) {
    benchmark::RegisterBenchmark((c.name + "/library").c_str(), [&c](benchmark::State& state) {
      for (auto _ : state) c.library();
    });
    if (c.literal)
      benchmark::RegisterBenchmark((c.name + "/literal").c_str(), [&c](benchmark::State& state) {
        for (auto _ : state) c.literal();
      });
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
