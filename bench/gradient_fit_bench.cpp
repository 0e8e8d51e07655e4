// The gradient fitter against the engine's search: one fit of the
// carcinoma 3-class model (thresholds per rater, 41 parameters) from its
// prepared start by each, and the gradient fitter on a simulated panel of
// 100 raters x 2,000 cases, 5 categories, 30% of the ratings missing at
// random, 3 classes. Counters: the log-likelihood reached, the evaluations
// and the peak resident memory of the process.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>

#include "commands/fit_command.h"
#include "commands/prepare.h"
#include "data/rater_panel.h"
#include "estimation/gradient_fit.h"
#include "estimation/start_values.h"
#include "inference/fit_analysis.h"
#include "model/likelihood.h"

namespace vornfit {
namespace {

double peak_megabytes() {
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  return static_cast<double>(use.ru_maxrss) / 1024;
}

// 3 classes, thresholds per rater: the model of both data sets.
const Model kCarcinoma{3, ThresholdModel::per_rater, false, false};

PatternTable carcinoma() {
  return read_rating_data(VORN_SOURCE_DIR "/examples/carcinoma.csv", {{"A", "B", "C", "D", "E", "F", "G"}, {}}).table;
}

// Fits of a model with thresholds per rater from the start prepare writes;
// the last one's figures go to the counters.
RatingModel fit_from_data_start(benchmark::State& state, const Model& model, const PatternTable& t, GradientEstimate& f) {
  const RatingModel m = with_design(cases_of(t), {model.classes, 0, 0, 0});
  const std::vector<double> start = data_start(model, t);
  for (auto _ : state) f = fit_by_gradient(m, start, 100000);
  state.counters["LL"] = likelihood(m, f.parm).LL;
  state.counters["evaluations"] = f.evaluations;
  return m;
}

void BM_CarcinomaByGradient(benchmark::State& state) {
  GradientEstimate f;
  fit_from_data_start(state, kCarcinoma, carcinoma(), f);
}
BENCHMARK(BM_CarcinomaByGradient)->Unit(benchmark::kMillisecond);

void BM_CarcinomaByEngine(benchmark::State& state) {
  const PatternTable t = carcinoma();
  const int32_t KDATA = data_file(t).KDATA;
  const std::string input = control_text(prepared_control(kCarcinoma, t, KDATA, "carcinoma", ""));
  const std::vector<FitData> data{fit_data(t, KDATA)};
  StartsRun run;
  for (auto _ : state) run = fit_all({{0, 1, input, 0}}, data, 1, {1, Method::stepit, false});
  state.counters["LL"] = run.results[0].check.lik.LL;
  state.counters["evaluations"] = run.results[0].evaluations;
}
BENCHMARK(BM_CarcinomaByEngine)->Unit(benchmark::kMillisecond);

void BM_PanelByGradient(benchmark::State& state) {
  GradientEstimate f;
  const RatingModel m = fit_from_data_start(state, kCarcinoma, bench::rater_panel(100, 2000, 5, 3, 0.3, 7), f);
  state.counters["parameters"] = m.NPARM;
  state.counters["converged"] = f.converged;
  double slope = 0;
  for (double g : loglikelihood_gradient(m, f.parm)) slope = std::fmax(slope, std::fabs(g) / m.N);
  state.counters["largest_slope"] = slope;
  state.counters["peak_MB"] = peak_megabytes();
}
BENCHMARK(BM_PanelByGradient)->Unit(benchmark::kSecond)->Iterations(1);

// What fit, export and plot make of the panel's fit: the identified count,
// the standard errors of every canonical quantity and the local fit.
void BM_PanelAnalysis(benchmark::State& state) {
  const PatternTable t = bench::rater_panel(100, 2000, 5, 3, 0.3, 7);
  const RatingModel m = with_design(cases_of(t), {kCarcinoma.classes, 0, 0, 0});
  const GradientEstimate f = fit_by_gradient(m, data_start(kCarcinoma, t), 100000);
  FitAnalysis a;
  for (auto _ : state) a = analyse_fit(m, f.parm, f.converged);
  state.counters["identified"] = a.ic.parameters;
  state.counters["peak_MB"] = peak_megabytes();
}
BENCHMARK(BM_PanelAnalysis)->Unit(benchmark::kSecond)->Iterations(1);

// Designs far beyond the engine's tables, each one fitted and analysed once
// as vornfit fit does: args raters, cases, categories, classes, threshold
// model (KTHRES).
void BM_LargeDesign(benchmark::State& state) {
  const int raters = static_cast<int>(state.range(0)), categories = static_cast<int>(state.range(2));
  const Model model{static_cast<int32_t>(state.range(3)), static_cast<ThresholdModel>(state.range(4)), false, false};
  const PatternTable t = bench::rater_panel(raters, state.range(1), categories, model.classes, 0.2, 11);
  const RatingModel m = with_design(cases_of(t), {model.classes, 0, static_cast<int>(model.thresholds), 0});
  GradientEstimate f;
  FitAnalysis a;
  for (auto _ : state) {
    f = fit_by_gradient(m, data_start(model, t), 100000);
    a = analyse_fit(m, f.parm, f.converged);
  }
  state.counters["patterns"] = static_cast<double>(t.patterns.size());
  state.counters["parameters"] = m.NPARM;
  state.counters["evaluations"] = f.evaluations;
  state.counters["converged"] = f.converged;
  state.counters["identified"] = a.ic.parameters;
  state.counters["peak_MB"] = peak_megabytes();
}
BENCHMARK(BM_LargeDesign)
    ->Args({200, 2000, 10, 2, 0})     // 2,004 parameters
    ->Args({12, 150000, 5, 3, 0})     // about 100,000 distinct patterns
    ->Args({200, 2000, 20, 20, 1})    // 200 raters, 20 categories, 20 classes
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace
}  // namespace vornfit

BENCHMARK_MAIN();
