#include "model/fast_objective.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "model/objective.h"
#include "model/parameters.h"
#include "support/model_design.h"
#include "model/rounded_lanes.h"

namespace vorn {
namespace {

struct Design {
  const char* name;
  int32_t NCLASS, NCAT, NITEM, KEQERR, KOGIVE, KTHRES, KDATA;
  int32_t patterns;  // listed patterns when KDATA = 1
};

// Every option, the full table and the pattern list, two to nine categories
// (nine rows do not fit the two-register pick and take the gather).
const Design kDesigns[] = {
    {"per item thresholds, normal", 3, 4, 5, 0, 0, 0, 1, 60},
    {"simple bias, logistic", 2, 3, 6, 0, 1, 1, 1, 45},
    {"identical thresholds, equal error", 4, 5, 4, 1, 0, 2, 1, 70},
    {"full table with empty cells", 2, 3, 4, 0, 0, 0, 0, 0},
    {"two categories, nine classes", 9, 2, 12, 1, 1, 2, 1, 90},
    {"nine categories", 3, 9, 3, 0, 0, 0, 1, 50},
    {"one class, one item", 1, 6, 1, 0, 1, 0, 1, 6},
    {"switches beyond the documented values", 2, 3, 3, 2, 2, -1, 1, 20},
};

// A state with the design and random data: frequencies from 0 to 19, some
// of them fractional, a quarter of the cells empty.
std::unique_ptr<RunState> model(const Design& d, std::mt19937_64& gen) {
  auto st = state_with_design({d.NCLASS, d.NCAT, d.NITEM, d.KEQERR, d.KOGIVE, d.KTHRES});
  {
    st->KDATA = d.KDATA;
    st->NCELL = d.patterns;
    if (d.KDATA != 1) {
      st->NCELL = 1;
      for (int i = 1; i <= d.NITEM; ++i) st->NCELL *= d.NCAT;
    }
    for (int p = 1; p <= st->NCELL; ++p) {
      int rest = p - 1;
      for (int i = d.NITEM; i >= 1; --i) {
        st->PATT[p][i] = d.KDATA == 1 ? 1 + (int32_t)(gen() % d.NCAT) : 1 + rest % d.NCAT;
        rest /= d.NCAT;
      }
      st->FREQ[p] = gen() % 4 == 0 ? 0.0 : (double)(gen() % 20) + (gen() % 3 == 0 ? 0.25 : 0.0);
      st->TOTFRQ += st->FREQ[p];
    }
  }
  return st;
}

// A value for parameter K: ordinary most of the time, sometimes extreme
// (locations at the limits, weights near the subnormal range, errors at
// either end) so that probabilities underflow, products fall below the
// normal range and expected frequencies reach the floor; thresholds in any
// order, so middle probabilities can be negative.
double random_value(const RunState& st, int K, std::mt19937_64& gen) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const bool extreme = gen() % 6 == 0;
  if (K <= st.NCLASS) return extreme ? (gen() % 2 ? 15.0 : -15.0) * u(gen) : -3 + 6 * u(gen);
  if (K <= 2 * st.NCLASS) return extreme ? std::ldexp(u(gen) + 0.5, -(int)(gen() % 1060)) : 0.05 + u(gen);
  if (K <= 2 * st.NCLASS + st.NALPHA) return extreme ? (gen() % 2 ? 10.0 : 0.01) : 0.3 + 2 * u(gen);
  return extreme ? -40 + 80 * u(gen) : -2.5 + 5 * u(gen);
}

std::string mismatch(const RunState& plain, const RunState& fast) {
  auto differ = [](double a, double b) { return std::bit_cast<uint64_t>(a) != std::bit_cast<uint64_t>(b); };
  for (int i = 1; i <= plain.NITEM; ++i)
    for (int c = 1; c <= plain.NCLASS; ++c)
      for (int j = 1; j <= plain.NCAT; ++j)
        if (differ(plain.PCOND[i][c][j], fast.PCOND[i][c][j]))
          return "PCOND(" + std::to_string(i) + "," + std::to_string(c) + "," + std::to_string(j) + ")";
  for (int p = 1; p <= plain.NCELL; ++p)
    if (differ(plain.EXPFRQ[p], fast.EXPFRQ[p])) return "EXPFRQ(" + std::to_string(p) + ")";
  if (differ(plain.GSQ, fast.GSQ)) return "GSQ";
  return "";
}

// The fast evaluations, with and without the four-lane code, against the
// plain one, bit for bit, along random sequences of moves like the search's
// (one parameter, one back and the next forward, all of them, none) with
// LASTCH right, stale or 0.
TEST(FastObjective, BitIdenticalToThePlainEvaluation) {
  std::mt19937_64 gen(2026);
  for (const Design& d : kDesigns) {
    auto plain = model(d, gen);
    RunState& P = *plain;
    for (int K = 1; K <= P.NPARM; ++K) P.PARM[K] = random_value(P, K, gen);
    auto fast = std::make_unique<RunState>(P), portable = std::make_unique<RunState>(P);
    for (int step = 0; step < 400; ++step) {
      const int K = 1 + (int)(gen() % P.NPARM);
      switch (gen() % 4) {
        case 0: P.PARM[K] = random_value(P, K, gen); break;
        case 1: P.PARM[K] += (gen() % 2 ? 1e-3 : -1e-9) * (1 + std::fabs(P.PARM[K]));
                P.PARM[1 + (int)(gen() % P.NPARM)] = random_value(P, K, gen); break;
        case 2: for (int k = 1; k <= P.NPARM; ++k) P.PARM[k] = random_value(P, k, gen); break;
        default: break;
      }
      P.LASTCH = gen() % 3 == 0 ? 0 : (gen() % 2 ? K : 1 + (int)(gen() % P.NPARM));
      for (RunState* s : {fast.get(), portable.get()}) {
        std::copy(P.PARM, P.PARM + MAXPARM + 1, s->PARM);
        s->LASTCH = P.LASTCH;
      }
      evaluate_plain(P);
      evaluate_fast(*fast);
      evaluate_fast_portable(*portable);
      ASSERT_EQ(mismatch(P, *fast), "") << d.name << ", step " << step;
      ASSERT_EQ(mismatch(P, *portable), "") << d.name << ", step " << step << " (portable)";
    }
  }
}

// GSQ from one or two cells, so that the first steps of the sum, where the
// term is as large as the sum and its last bits decide the rounding, come
// up many times.
TEST(FastObjective, ChiSquareOfFewCells) {
  std::mt19937_64 gen(77);
  const Design d = {"few cells", 2, 3, 2, 0, 0, 0, 1, 2};
  for (int trial = 0; trial < 20000; ++trial) {
    auto plain = model(d, gen);
    for (int p = 1; p <= plain->NCELL; ++p) plain->FREQ[p] = 1 + (double)(gen() % 50);
    plain->TOTFRQ = plain->FREQ[1] + plain->FREQ[2];
    for (int K = 1; K <= plain->NPARM; ++K) plain->PARM[K] = random_value(*plain, K, gen);
    auto fast = std::make_unique<RunState>(*plain);
    evaluate_plain(*plain);
    evaluate_fast(*fast);
    ASSERT_EQ(mismatch(*plain, *fast), "") << "trial " << trial;
  }
}

// A new design, or new frequencies (and so a new total) of the same full
// table, in the same state make the next evaluation a full one rather than
// one built on the cells and frequencies of the old data.
TEST(FastObjective, NewDesignOrNewTotalsStartAfresh) {
  struct Case {
    const char* name;
    const Design &before, &after;
  } cases[] = {
      {"a different design", kDesigns[0], kDesigns[1]},
      {"new frequencies of the same full table", kDesigns[3], kDesigns[3]},
  };
  std::mt19937_64 gen(5);
  for (const Case& c : cases) {
    auto first = model(c.before, gen);
    for (int K = 1; K <= first->NPARM; ++K) first->PARM[K] = random_value(*first, K, gen);
    evaluate_fast(*first);
    auto second = model(c.after, gen);
    ASSERT_NE(second->TOTFRQ, first->TOTFRQ) << c.name;
    for (int K = 1; K <= second->NPARM; ++K) second->PARM[K] = random_value(*second, K, gen);
    auto reused = std::make_unique<RunState>(*second);
    reused->model_cache = first->model_cache;
    evaluate_fast(*reused);
    evaluate_plain(*second);
    EXPECT_EQ(mismatch(*second, *reused), "") << c.name;
  }
}

}  // namespace
}  // namespace vorn
