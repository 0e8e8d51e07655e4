#include "model/rounded_lanes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace vorn {
namespace {

struct Pair {
  double a, b;
};

// Checks product_array and sum_array against the extended step, bit for bit,
// in groups of four lanes.
void expect_lanes_match(const std::vector<Pair>& pairs) {
  std::vector<double> a, b;
  for (const Pair& p : pairs) a.push_back(p.a), b.push_back(p.b);
  while (a.size() % 4 != 0) a.push_back(1.0), b.push_back(1.0);
  std::vector<double> prod(a.size()), sum(a.size());
  product_array(a.data(), b.data(), prod.data(), (int)a.size());
  sum_array(a.data(), b.data(), sum.data(), (int)a.size());
  for (size_t k = 0; k < a.size(); ++k) {
    EXPECT_EQ(std::bit_cast<uint64_t>(prod[k]), std::bit_cast<uint64_t>(rounded_product(a[k], b[k])))
        << std::hexfloat << a[k] << " * " << b[k];
    EXPECT_EQ(std::bit_cast<uint64_t>(sum[k]), std::bit_cast<uint64_t>(rounded_sum(a[k], b[k])))
        << std::hexfloat << a[k] << " + " << b[k];
  }
}

class RoundedLanes : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fast_lanes_available()) GTEST_SKIP() << "no AVX2 and FMA on this processor";
  }
};

// Sums a + b with a odd in its last bit and b just under, at or just over
// half a unit of a less half a 64-bit unit: the extended value lands on the
// halfway point (the tie then goes to the even neighbour, against the single
// rounding), or just misses it.
TEST_F(RoundedLanes, SumsNearTheHalfwayPoint) {
  std::vector<Pair> pairs;
  for (double hi : {1.0 + 0x1p-52, 3.0 - 0x1p-51, 0.7500000000000001, 12345.678900000001, 0x1.fffffffffffffp-900}) {
    const double unit = std::ldexp(1.0, std::ilogb(hi) - 52);
    for (double off : {0x1p-13, 0x1p-12, 0x1p-12 + 0x1p-30, 0x1p-11, 0.0, 0x1p-40})
      for (double sign : {1.0, -1.0}) {
        pairs.push_back({hi, sign * unit * (0.5 - off)});
        pairs.push_back({-hi, sign * unit * (0.5 - off)});
      }
  }
  ASSERT_NE(rounded_sum(1.0 + 0x1p-52, 0x1p-52 * (0.5 - 0x1p-13)), (1.0 + 0x1p-52) + 0x1p-52 * (0.5 - 0x1p-13));
  expect_lanes_match(pairs);
}

// Random products and sums whose double rounding differs from the single
// one, found by search, with random neighbours in the other lanes.
TEST_F(RoundedLanes, DoubleRoundingCasesFoundAtRandom) {
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> unit(0.5, 2.0);
  std::vector<Pair> pairs;
  int differing = 0;
  for (int n = 0; n < 2000000 && differing < 400; ++n) {
    const double a = unit(gen) * std::ldexp(1.0, (int)(gen() % 40) - 20);
    const double b = (gen() & 1 ? -1.0 : 1.0) * unit(gen);
    const bool differs = rounded_product(a, b) != a * b || rounded_sum(a, b) != a + b;
    if (differs || n % 97 == 0) pairs.push_back({a, b});
    differing += differs;
  }
  EXPECT_GE(differing, 400);
  expect_lanes_match(pairs);
}

// Products from just above the floor of the lane arithmetic down through
// the subnormal range to zero, where the extended step is taken.
TEST_F(RoundedLanes, ProductsBelowTheNormalRange) {
  std::mt19937_64 gen(11);
  std::uniform_real_distribution<double> unit(1.0, 2.0);
  std::vector<Pair> pairs;
  for (int n = 0; n < 20000; ++n)
    pairs.push_back({unit(gen) * std::ldexp(1.0, -480 - (int)(gen() % 40)),
                     (gen() & 1 ? -1.0 : 1.0) * unit(gen) * std::ldexp(1.0, -480 - (int)(gen() % 140))});
  expect_lanes_match(pairs);
}

// Near and below the smallest normal the extended exponent range keeps the
// product exact until the store; zeros, infinities and NaN pass through.
TEST_F(RoundedLanes, SubnormalAndNonFiniteValues) {
  const double inf = INFINITY;
  const std::vector<Pair> pairs = {
      {0x1.8p-520, 0x1.5p-520},      {0x1.fffffffffffffp-537, 0x1.0000000000001p-500},
      {0x1p-1074, 0.75},             {0x1.3p-1030, 0x1.7p-20},
      {0x1.0000000000001p-1022, 0.5}, {-0x1.fffffffffffffp-1000, 0x1.0000000000003p-60},
      {0.0, 0.3},                    {-0.0, 0.0},
      {inf, 2.0},                    {inf, -inf},
      {NAN, 1.0},                    {0x1.fffffffffffffp1023, 0x1.0000000000001p0},
      {0x1p-969, 0x1.8p-1},          {0x1p-969, 0x1p-969},
  };
  expect_lanes_match(pairs);
}

}  // namespace
}  // namespace vorn
