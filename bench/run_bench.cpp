// Time of whole runs, from the files to the report, with the evaluation the
// program uses (fast) and with the reference one (plain): the carcinoma
// example (7 pathologists, 3 located classes, thresholds per rater) and a
// large synthetic rater study (bench/data/large_design: 10 raters, 6
// categories, 5 classes, 1000 patterns). Both ways must give the same bytes;
// the benchmark stops with an error otherwise.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "run/driver.h"

namespace vorn {
namespace {

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Result {
  std::string console, output;
  int evaluations;
};

Result run_case(const std::string& dir, bool plain) {
  MemoryFiles files;
  files.files["INPUT"] = file_text(dir + "/INPUT");
  files.files["DATA"] = file_text(dir + "/DATA");
  auto st = std::make_unique<RunState>();
  st->model_cache.plain = plain;
  run_vorn(*st, files, nullptr);
  return {st->io.console.bytes(), files.files["OUTPUT"], st->NEVAL};
}

void whole_run(benchmark::State& state, std::string dir, bool plain) {
  const Result reference = run_case(dir, !plain);
  Result r;
  for (auto _ : state) r = run_case(dir, plain);
  if (r.console != reference.console || r.output != reference.output) state.SkipWithError("the two ways differ");
  state.counters["evaluations"] = r.evaluations;
}

const std::string kSource = VORN_SOURCE_DIR;
BENCHMARK_CAPTURE(whole_run, carcinoma_fast, kSource + "/tests/e2e/carc3_kt0", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(whole_run, carcinoma_plain, kSource + "/tests/e2e/carc3_kt0", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(whole_run, large_design_fast, kSource + "/bench/data/large_design", false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(whole_run, large_design_plain, kSource + "/bench/data/large_design", true)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace vorn

BENCHMARK_MAIN();
