// Time of one evaluation of the objective for three designs: a small full
// table, a typical rater study (7 raters, 5 categories, 3 classes, about 100
// listed patterns), and the largest work the capacities allow (1000 listed
// patterns, 9 classes, 30 items with 2 categories, identical thresholds and
// equal error).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>

#include "model/objective.h"
#include "model/parameters.h"

namespace vorn {
namespace {

struct Design {
  int32_t NCLASS, NCAT, NITEM, KEQERR, KOGIVE, KTHRES;
  int32_t patterns;  // 0: the full table
};

std::unique_ptr<RunState> prepare(const Design& d, std::FILE* sink) {
  auto st = std::make_unique<RunState>();
  st->NCLASS = d.NCLASS;
  st->NCAT = d.NCAT;
  st->NITEM = d.NITEM;
  st->KEQERR = d.KEQERR;
  st->KOGIVE = d.KOGIVE;
  st->KTHRES = d.KTHRES;
  st->NALPHA = d.KEQERR == 1 ? 1 : d.NITEM;
  st->NTSET = d.KTHRES > 0 ? 1 : d.NITEM;
  st->NPARM = parameter_count(*st);
  st->MAXEV = INT32_MAX;
  st->io.console = Console(sink);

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

void evaluate(benchmark::State& state, Design d) {
  std::FILE* sink = std::fopen("/dev/null", "w");
  auto st = prepare(d, sink);
  for (auto _ : state) {
    OBJFUN(*st);
    benchmark::DoNotOptimize(st->FVAL);
  }
  state.counters["evaluations/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  st->io.console.flush();
  std::fclose(sink);
}

BENCHMARK_CAPTURE(evaluate, full_table_3cat_4items_2classes, Design{2, 3, 4, 0, 0, 0, 0});
BENCHMARK_CAPTURE(evaluate, list100_5cat_7raters_3classes, Design{3, 5, 7, 0, 0, 0, 100});
BENCHMARK_CAPTURE(evaluate, list1000_2cat_30items_9classes, Design{9, 2, 30, 1, 0, 2, 1000});

}  // namespace
}  // namespace vorn

BENCHMARK_MAIN();
