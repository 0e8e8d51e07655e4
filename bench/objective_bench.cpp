// Time of one evaluation of the objective, the reference way (plain) and the
// way OBJFUN takes (fast, four lanes where the processor has them, and the
// portable form of it), for four designs: a small full table, a typical
// rater study (7 raters, 5 categories, 3 classes, 100 listed patterns), the
// largest work the capacities allow (1000 listed patterns, 9 classes, 30
// items with 2 categories, identical thresholds and equal error), and a
// large rater study (10 raters, 6 categories, 5 classes, 1000 patterns).
// "full" moves every parameter before each evaluation, so nothing can be
// kept from the one before; "step" moves one parameter per evaluation,
// cycling through them, as most of the search's trials do.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>

#include "model/fast_objective.h"
#include "model/objective.h"
#include "model/parameters.h"
#include "support/model_design.h"

namespace vorn {
namespace {

struct Design {
  int32_t NCLASS, NCAT, NITEM, KEQERR, KOGIVE, KTHRES;
  int32_t patterns;  // 0: the full table
};

std::unique_ptr<RunState> prepare(const Design& d) {
  auto st = state_with_design({d.NCLASS, d.NCAT, d.NITEM, d.KEQERR, d.KOGIVE, d.KTHRES});

  int K = 0;
  for (int c = 1; c <= d.NCLASS; ++c) st->PARM[++K] = -1.5 + 3.0 * (c - 1) / std::max(1, d.NCLASS - 1);
  for (int c = 1; c <= d.NCLASS; ++c) st->PARM[++K] = 1.0;
  for (int a = 1; a <= st->NALPHA; ++a) st->PARM[++K] = 1.0;
  for (int t = 1; t <= st->NTSET; ++t)
    for (int j = 2; j <= d.NCAT; ++j) st->PARM[++K] = -1.0 + 2.0 * (j - 2) / std::max(1, d.NCAT - 2);

  std::mt19937 gen(12345);
  std::uniform_int_distribution<int32_t> category(1, d.NCAT);
  std::uniform_int_distribution<int32_t> frequency(1, 20);
  st->KDATA = d.patterns > 0 ? 1 : 0;
  st->NCELL = d.patterns;
  if (d.patterns == 0) {
    st->NCELL = 1;
    for (int i = 1; i <= d.NITEM; ++i) st->NCELL *= d.NCAT;
  }
  for (int p = 1; p <= st->NCELL; ++p) {
    int rest = p - 1;
    for (int i = d.NITEM; i >= 1; --i) {
      st->PATT[p][i] = d.patterns > 0 ? category(gen) : 1 + rest % d.NCAT;
      rest /= d.NCAT;
    }
    st->FREQ[p] = frequency(gen);
    st->TOTFRQ += st->FREQ[p];
  }
  return st;
}

enum class Way { Plain, Fast, Portable };
enum class Change { Full, Step };

void evaluate(benchmark::State& state, Design d, Way way, Change change) {
  auto st = prepare(d);
  void (*evaluation)(RunState&) =
      way == Way::Plain ? evaluate_plain : way == Way::Fast ? evaluate_fast : evaluate_fast_portable;
  evaluation(*st);
  int K = 0;
  double sign = 1;
  for (auto _ : state) {
    sign = -sign;
    if (change == Change::Full)
      for (int k = 1; k <= st->NPARM; ++k) st->PARM[k] += sign * 1e-3;
    else
      st->PARM[K = K % st->NPARM + 1] += sign * 1e-3;
    evaluation(*st);
    benchmark::DoNotOptimize(st->GSQ);
  }
  state.counters["evaluations/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

#define VORN_EVALUATIONS(name, ...)                                                   \
  BENCHMARK_CAPTURE(evaluate, name##_plain, Design{__VA_ARGS__}, Way::Plain, Change::Step); \
  BENCHMARK_CAPTURE(evaluate, name##_fast_full, Design{__VA_ARGS__}, Way::Fast, Change::Full); \
  BENCHMARK_CAPTURE(evaluate, name##_fast_step, Design{__VA_ARGS__}, Way::Fast, Change::Step); \
  BENCHMARK_CAPTURE(evaluate, name##_portable_full, Design{__VA_ARGS__}, Way::Portable, Change::Full); \
  BENCHMARK_CAPTURE(evaluate, name##_portable_step, Design{__VA_ARGS__}, Way::Portable, Change::Step)

VORN_EVALUATIONS(full_table_3cat_4items_2classes, 2, 3, 4, 0, 0, 0, 0);
VORN_EVALUATIONS(list100_5cat_7raters_3classes, 3, 5, 7, 0, 0, 0, 100);
VORN_EVALUATIONS(list1000_2cat_30items_9classes, 9, 2, 30, 1, 0, 2, 1000);
VORN_EVALUATIONS(list1000_6cat_10raters_5classes, 5, 6, 10, 0, 0, 0, 1000);

}  // namespace
}  // namespace vorn

BENCHMARK_MAIN();
