// What a fit says about its raters, at the data's start values (the
// figures need no optimum): the pairs' agreement with their marginal
// homogeneity and Fleiss' kappa, and the panel design, on a panel of
// 7 raters (every subset searched, patterns listed) and one of 200 raters
// x 5,000 cases with 20% missing (19,900 pairs, subsets and cases drawn).
#include <benchmark/benchmark.h>

#include "data/rater_panel.h"
#include "estimation/start_values.h"
#include "inference/fit_agreement.h"

namespace vornfit {
namespace {

void BM_Agreement(benchmark::State& state) {
  const int raters = static_cast<int>(state.range(0));
  const PatternTable t = bench::rater_panel(raters, raters > 10 ? 5000 : 500, 5, 3, raters > 10 ? 0.2 : 0, 11);
  const Model model{3, ThresholdModel::per_rater, false, false};
  const RatingModel m = with_design(cases_of(t), {3, 0, 0, 0});
  const std::vector<double> parm = data_start(model, t);
  const LatentPoints x = class_points(m, parm, {1, 2, 3});
  for (auto _ : state) {
    if (state.range(1) == 0) benchmark::DoNotOptimize(rater_agreement(m, x));
    else benchmark::DoNotOptimize(panel_design(x));
  }
  state.counters["patterns"] = static_cast<double>(m.patterns.size());
}
// arg 1: 0 the agreement, 1 the panel design.
BENCHMARK(BM_Agreement)->Args({7, 0})->Args({7, 1})->Args({200, 0})->Args({200, 1})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vornfit

BENCHMARK_MAIN();
