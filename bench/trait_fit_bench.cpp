// One start's fit of the latent trait model on carcinoma's 7 raters
// (thresholds per rater; normal ogive 0, logistic 1), from start 1, on the
// trait's rule. Counters: the evaluations, the LL, and the same number of
// evaluations as a trait fit took them before its nodes' weights were
// held out of the gradient (their slopes taken, each rating rounded to 0
// carried by products) on the former rule of 451 nodes, at the mean of
// their costs at the start and at the fit's end: `before_ms` and its ratio
// to the fit's own time.
#include <benchmark/benchmark.h>

#include <chrono>

#include "data/rating_data.h"
#include "estimation/gradient_fit.h"
#include "inference/trait_fit.h"
#include "model/likelihood.h"

namespace vornfit {
namespace {

PatternTable carcinoma() {
  return read_rating_data(VORN_SOURCE_DIR "/examples/carcinoma.csv", {{"A", "B", "C", "D", "E", "F", "G"}, {}}).table;
}

// The milliseconds of one evaluation of the LL and its gradient at `trait`
// on `rule`, the nodes' weights free.
double released_evaluation_ms(const RatingModel& design, const QuadratureRule& rule, const std::vector<double>& trait) {
  std::vector<int> locations;
  for (int K = 1; K <= static_cast<int>(rule.nodes.size()); ++K) locations.push_back(K);
  const ModelSwitches s{static_cast<int32_t>(rule.nodes.size()), design.KEQERR, design.KTHRES, design.KOGIVE};
  const RatingModel m = with_design(on_rule(design, rule), s, locations);
  LikelihoodKernel kernel(m);
  std::vector<double> gradient;
  const std::vector<double> parm = at_nodes(rule, trait);
  constexpr int kRepeats = 5;
  const auto t0 = std::chrono::steady_clock::now();
  for (int r = 0; r < kRepeats; ++r) benchmark::DoNotOptimize(kernel.value_and_gradient(parm, gradient));
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / kRepeats;
}

void BM_TraitStart(benchmark::State& state) {
  const PatternTable t = carcinoma();
  const Model model{1, ThresholdModel::per_rater, false, state.range(0) == 1};
  const QuadratureRule rule = trait_rule();
  const RatingModel design = trait_design(fit_data(t, 1).cases, model, rule);
  const std::vector<double> start = trait_start(model, t, 1, 1);
  GradientEstimate f;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) f = fit_by_gradient(design, at_nodes(rule, start), kTraitEvaluations);
  const double after_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / static_cast<double>(state.iterations());
  const QuadratureRule former = trait_rule(0.04);
  const double before_ms = f.evaluations * (released_evaluation_ms(design, former, start) +
                                            released_evaluation_ms(design, former, trait_parameters(design, f.parm))) / 2;
  state.counters["evaluations"] = f.evaluations;
  state.counters["LL"] = likelihood(design, f.parm).LL;
  state.counters["before_ms"] = before_ms;
  state.counters["ratio"] = before_ms / after_ms;
}
BENCHMARK(BM_TraitStart)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vornfit

BENCHMARK_MAIN();
