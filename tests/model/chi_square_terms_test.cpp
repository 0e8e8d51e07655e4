#include "model/chi_square_terms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "model/rounded_lanes.h"

namespace vorn {
namespace {

// The double-double logarithm against logl, whose x87 instruction is
// accurate to within a unit in its last place: the chi-square enclosure
// allows for eight such units and for 2^-70 of error of its own.
TEST(ChiSquareTerms, LogarithmWithinTheEnclosureOfTheLibraryOne) {
  if (!fast_lanes_available()) GTEST_SKIP() << "no AVX2 and FMA on this processor";
  std::mt19937_64 gen(3);
  std::uniform_real_distribution<double> unit(0.5, 2.0);
  std::vector<double> x;
  for (double v : {1.0, 2.0, 0.5, 1e-10, 1.0 + 0x1p-52, 1.0 - 0x1p-53, 0.75, 1.25, 1.29, 0.71, 20000.0})
    x.push_back(v);
  while (x.size() < 200000) {
    switch (gen() % 3) {
      case 0: x.push_back(unit(gen) * std::ldexp(1.0, (int)(gen() % 80) - 40)); break;
      case 1: x.push_back(1.0 + (unit(gen) - 1.25) * std::ldexp(1.0, -(int)(gen() % 50))); break;
      default: x.push_back((double)(gen() % 100000 + 1)); break;
    }
  }
  while (x.size() % 4 != 0) x.push_back(1.0);
  std::vector<double> hi(x.size()), lo(x.size());
  log_lanes(x.data(), hi.data(), lo.data(), (int)x.size());
  for (size_t k = 0; k < x.size(); ++k) {
    const LD library = logl((LD)x[k]);
    const LD ours = (LD)hi[k] + (LD)lo[k];
    const LD allowed = fabsl(ours) * 0x1p-62L + 0x1p-70L;
    ASSERT_LE(fabsl(library - ours), allowed) << std::hexfloat << x[k];
  }
}

TEST(ChiSquareTerms, NoLogarithmWhereThereIsNone) {
  if (!fast_lanes_available()) GTEST_SKIP() << "no AVX2 and FMA on this processor";
  std::vector<double> x = {0.0, -1.0, INFINITY, NAN, 0x1p-1070, -0.0, 1.0, 1.0};
  std::vector<double> hi(x.size()), lo(x.size());
  log_lanes(x.data(), hi.data(), lo.data(), (int)x.size());
  for (int k = 0; k < 6; ++k) EXPECT_TRUE(std::isnan(hi[k])) << x[k];
  EXPECT_LE(fabsl((LD)hi[6] + (LD)lo[6]), 0x1p-70L);
}

// A step whose double subtraction lands on a power of two, 2, while the
// term's enclosure puts the exact result 2 - 5·2^-55 nearer the double
// below, 2 - 2^-52, than half the unit above 2 suggests: the neighbours
// below a power of two are twice as close, so such a step is always taken
// the careful way. The terms are given directly (no block changed), the
// first, -2, bringing the sum to 2.
TEST(ChiSquareTerms, StepOntoAPowerOfTwoIsTakenTheCarefulWay) {
  if (!fast_lanes_available()) GTEST_SKIP() << "no AVX2 and FMA on this processor";
  ObjectiveCache cache;
  cache.NITEM = 1;
  cache.tree.changed_start = {0, 0};
  cache.sum_cells = {0, 1};
  cache.sum_term = {-2, 0x3p-55, 0, 0, 0, 0};
  cache.sum_low = {0, 0x1p-54, 0, 0, 0, 0};
  cache.sum_high = cache.sum_low;
  cache.sum_partial.assign(7, 0);
  const double gsq = chi_square_lanes(cache);
  EXPECT_EQ(gsq, 2 - 0x1p-52) << std::hexfloat << gsq;
}

}  // namespace
}  // namespace vorn
