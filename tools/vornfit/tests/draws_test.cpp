// The project's own draws: made from the twister's bits by fixed
// arithmetic, so a seed gives the same numbers with any standard library.
#include "base/draws.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace vornfit {
namespace {

// The twister's output is the standard's own; the numbers made from it
// must be these functions of it, not a library's distribution.
TEST(Draws, AreFixedFunctionsOfTheTwistersBits) {
  std::seed_seq seq{7u, 0u, 3u, 0u};
  std::mt19937_64 bits(seq);
  Draws d{7u, 0u, 3u, 0u};
  for (int k = 0; k < 1000; ++k) {
    const uint64_t b = bits();
    ASSERT_EQ(d.uniform(), static_cast<double>(b) * 0x1p-64) << k;
  }
  // n = 6 rejects only the lowest 2^64 mod 6 = 4 products' fractions, which
  // a thousand draws do not meet: the draw is the product's high word.
  for (int k = 0; k < 1000; ++k) {
    const uint64_t b = bits();
    ASSERT_EQ(d.below(6), static_cast<uint64_t>((static_cast<unsigned __int128>(b) * 6) >> 64)) << k;
  }
}

TEST(Draws, SamplesAreRisingSubsetsOfTheAskedSize) {
  Draws d(11);
  std::map<size_t, int> times;
  for (int r = 0; r < 2000; ++r) {
    const std::vector<size_t> s = d.sample(10, 3);
    ASSERT_EQ(s.size(), 3u);
    ASSERT_TRUE(std::is_sorted(s.begin(), s.end()));
    ASSERT_EQ(std::adjacent_find(s.begin(), s.end()), s.end());
    for (size_t k : s) ++times[k];
  }
  // Each index in 3 of 10 samples: 600 of 2000, within 6 SD (about 20).
  for (size_t k = 0; k < 10; ++k) EXPECT_NEAR(times[k], 600, 125) << k;
  EXPECT_EQ(d.sample(4, 9), (std::vector<size_t>{0, 1, 2, 3}));
  EXPECT_TRUE(d.sample(5, 0).empty());
}

}  // namespace
}  // namespace vornfit
