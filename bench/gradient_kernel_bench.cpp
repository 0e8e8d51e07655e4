// One evaluation of the likelihood and gradient by the kernel (likelihood.h)
// against a tight loop written here for the same patterns (3 classes, fixed
// sizes, the same counts and the same ogive), on carcinoma with 3 classes
// and thresholds per rater, and on a bfi-like panel of 6 categories and
// over 1,000 patterns; the kernel on a panel with 30% of its ratings
// missing against the same panel complete; and a 200-rater x 5,000-case
// panel fitted alone and fitted and analysed (standard errors included) on
// one thread and on four.
// Read each figure as a ratio within one run: the machine is shared.
#include <benchmark/benchmark.h>

#include <cmath>

#include "commands/prepare.h"
#include "data/rater_panel.h"
#include "estimation/gradient_fit.h"
#include "estimation/start_values.h"
#include "inference/fit_analysis.h"
#include "model/likelihood.h"

namespace vornfit {
namespace {

const Model kThreeClasses{3, ThresholdModel::per_rater, false, false};

PatternTable carcinoma() {
  return read_rating_data(VORN_SOURCE_DIR "/examples/carcinoma.csv", {{"A", "B", "C", "D", "E", "F", "G"}, {}}).table;
}

struct Fitted {
  RatingModel m;
  std::vector<double> parm;
};
Fitted carcinoma_fit() {
  const PatternTable t = carcinoma();
  RatingModel m = with_design(cases_of(t), {3, 0, 0, 0});
  return {m, fit_by_gradient(m, data_start(kThreeClasses, t), 100000).parm};
}

// A bfi-like panel: 5 raters, 6 categories, 3 classes, 20,000 cases in
// over 1,000 distinct patterns.
Fitted bfi_like_fit() {
  const PatternTable t = bench::rater_panel(5, 20000, 6, 3, 0, 5);
  RatingModel m = with_design(cases_of(t), {3, 0, 0, 0});
  return {m, fit_by_gradient(m, data_start(kThreeClasses, t), 100000).parm};
}

void kernel_loop(benchmark::State& state, const Fitted& f) {
  LikelihoodKernel kernel(f.m);
  std::vector<double> g;
  for (auto _ : state) benchmark::DoNotOptimize(kernel.value_and_gradient(f.parm, g));
  state.counters["patterns"] = static_cast<double>(f.m.patterns.size());
}
void BM_CarcinomaKernel(benchmark::State& state) { kernel_loop(state, carcinoma_fit()); }
BENCHMARK(BM_CarcinomaKernel)->Unit(benchmark::kMicrosecond);

// The same evaluation as straight code: C classes, I raters, J categories,
// thresholds per rater and per-rater alphas, complete patterns.
template <int C, int I, int J>
void tight_loop(benchmark::State& state, const Fitted& f) {
  const RatingModel& m = f.m;
  const size_t n = m.patterns.size();
  std::vector<int> x(n * I);
  for (size_t k = 0; k < n; ++k)
    for (int i = 0; i < I; ++i) x[k * I + i] = m.patterns[k][static_cast<size_t>(i)] - 1;
  double p[I][J][C], slope[I][C][J - 1], u[I][C][J - 1], count[I][J][C];
  std::vector<double> g(static_cast<size_t>(m.NPARM));
  for (auto _ : state) {
    const double* a = f.parm.data();
    const double* w = a + m.weights();
    double S = 0, prob[C];
    for (int c = 0; c < C; ++c) S += w[c];
    for (int c = 0; c < C; ++c) prob[c] = w[c] / S;
    for (int i = 0; i < I; ++i)
      for (int c = 0; c < C; ++c) {
        double lower = 0;
        for (int j = 0; j < J; ++j) {
          double upper = 1;
          if (j < J - 1) {
            u[i][c][j] = a[m.thresholds() + i * (J - 1) + j] - a[c];
            const OgiveValue o = ogive(false, a[m.errors() + i] * u[i][c][j]);
            upper = o.G;
            slope[i][c][j] = o.slope;
          }
          p[i][j][c] = upper - lower;
          lower = upper;
          count[i][j][c] = 0;
        }
      }
    double LL = 0, post[C] = {};
    for (size_t k = 0; k < n; ++k) {
      double q[C];
      for (int c = 0; c < C; ++c) q[c] = prob[c];
      const int* xk = &x[k * I];
      for (int i = 0; i < I; ++i)
        for (int c = 0; c < C; ++c) q[c] *= p[i][xk[i]][c];
      double P = 0;
      for (int c = 0; c < C; ++c) P += q[c];
      const double scale = m.freq[k] / P;
      LL += m.freq[k] * std::log(P);
      for (int c = 0; c < C; ++c) post[c] += q[c] *= scale;
      for (int i = 0; i < I; ++i)
        for (int c = 0; c < C; ++c) count[i][xk[i]][c] += q[c];
    }
    for (int c = 0; c < C; ++c) g[m.weights() + c] = (post[c] / prob[c] - m.N) / S, g[c] = 0;
    for (int i = 0; i < I; ++i) {
      g[m.errors() + i] = 0;
      for (int c = 0; c < C; ++c) {
        double below = count[i][0][c] / p[i][0][c];
        for (int j = 0; j < J - 1; ++j) {
          const double above = count[i][j + 1][c] / p[i][j + 1][c];
          const double d = (below - above) * slope[i][c][j];
          const double T = d * a[m.errors() + i];
          g[m.thresholds() + i * (J - 1) + j] += T;
          g[c] -= T;
          g[m.errors() + i] += d * u[i][c][j];
          below = above;
        }
      }
    }
    benchmark::DoNotOptimize(LL);
    benchmark::DoNotOptimize(g);
  }
}
void BM_CarcinomaTightLoop(benchmark::State& state) { tight_loop<3, 7, 5>(state, carcinoma_fit()); }
BENCHMARK(BM_CarcinomaTightLoop)->Unit(benchmark::kMicrosecond);
void BM_BfiLikeKernel(benchmark::State& state) { kernel_loop(state, bfi_like_fit()); }
BENCHMARK(BM_BfiLikeKernel)->Unit(benchmark::kMicrosecond);
void BM_BfiLikeTightLoop(benchmark::State& state) { tight_loop<3, 5, 6>(state, bfi_like_fit()); }
BENCHMARK(BM_BfiLikeTightLoop)->Unit(benchmark::kMicrosecond);

// 20 raters x 2,000 cases, 5 categories, 3 classes: arg 0 complete, 30 with
// 30% of the ratings missing at random.
void BM_PanelEvaluation(benchmark::State& state) {
  const PatternTable t = bench::rater_panel(20, 2000, 5, 3, static_cast<double>(state.range(0)) / 100, 7);
  const RatingModel m = with_design(cases_of(t), {3, 0, 0, 0});
  const std::vector<double> start = data_start(kThreeClasses, t);
  LikelihoodKernel kernel(m);
  std::vector<double> g;
  for (auto _ : state) benchmark::DoNotOptimize(kernel.value_and_gradient(start, g));
  state.counters["patterns"] = static_cast<double>(m.patterns.size());
}
BENCHMARK(BM_PanelEvaluation)->Arg(0)->Arg(30)->Unit(benchmark::kMicrosecond);

// 200 raters x 5,000 cases, 2 classes, 20% missing: the fit (on one
// thread) alone when arg 0 is 0, else the fit and its analysis
// (identification, information, standard errors, local fit) on arg 0
// threads, as fit --jobs gives them; arg 1 the categories, 5 (1,004
// parameters) or 10 (2,004).
void BM_LargePanel(benchmark::State& state) {
  const Model model{2, ThresholdModel::per_rater, false, false};
  const PatternTable t = bench::rater_panel(200, 5000, static_cast<int>(state.range(1)), 2, 0.2, 11);
  const RatingModel m = with_design(cases_of(t), {2, 0, 0, 0});
  const int threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const GradientEstimate f = fit_by_gradient(m, data_start(model, t), 100000);
    if (threads > 0) benchmark::DoNotOptimize(analyse_fit(m, f.parm, f.converged, threads));
    state.counters["evaluations"] = f.evaluations;
  }
  state.counters["parameters"] = m.NPARM;
}
BENCHMARK(BM_LargePanel)
    ->Args({0, 5})->Args({1, 5})->Args({4, 5})
    ->Args({0, 10})->Args({1, 10})->Args({4, 10})
    ->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace vornfit

BENCHMARK_MAIN();
