#include "data/pattern_table.h"

#include <gtest/gtest.h>

#include "test_files.h"

namespace vornfit {
namespace {

PatternTable tabulate(int NCAT, const std::vector<std::vector<int>>& cases) {
  PatternCounter counter;
  for (const std::vector<int>& pattern : cases) counter.add(pattern);
  return std::move(counter).table(static_cast<int>(cases.front().size()), NCAT);
}

TEST(PatternTable, KeepsDistinctPatternsInTheOrderTheyFirstOccur) {
  const PatternTable t = tabulate(3, {{2, 1}, {1, 1}, {2, 1}, {3, 3}, {1, 1}, {2, 1}});
  EXPECT_EQ(t.patterns, (std::vector<std::vector<int>>{{2, 1}, {1, 1}, {3, 3}}));
  EXPECT_EQ(t.freq, (std::vector<long>{3, 2, 1}));
  EXPECT_EQ(t.cases(), 6);
  EXPECT_EQ(t.count(0, 2), 3);
  EXPECT_EQ(t.count(1, 1), 5);
}

TEST(PatternTable, WritesTheShorterDataFile) {
  // 2 raters, 2 categories: all 4 cells observed, the table is the shorter file.
  const DataFile table = data_file(tabulate(2, {{2, 2}, {1, 1}, {1, 2}, {2, 1}, {1, 1}}));
  EXPECT_EQ(table.KDATA, 0);
  EXPECT_EQ(table.bytes, "2 1 1 1\r\n");
  // One pattern of 4 raters with 3 categories: the list is shorter than 81 cells.
  const DataFile list = data_file(tabulate(3, {{1, 2, 3, 1}, {1, 2, 3, 1}}));
  EXPECT_EQ(list.KDATA, 1);
  EXPECT_EQ(list.bytes, "1\r\n1 2 3 1 2\r\n");
}

TEST(PatternTable, FullTableRunsTenValuesALine) {
  std::vector<std::vector<int>> cases;
  for (int a = 1; a <= 3; ++a)
    for (int b = 1; b <= 2; ++b)
      for (int c = 1; c <= 2; ++c) cases.push_back({a, b, c});
  EXPECT_EQ(data_file(tabulate(3, cases)).bytes, "1 1 0 1 1 0 0 0 0 1\r\n1 0 1 1 0 0 0 0 1 1\r\n0 1 1 0 0 0 0\r\n");
}

// vornfit counts any number of distinct patterns; the engine's data file
// holds them only within its capacities.
TEST(PatternTable, TheEngineHoldsOnlyDataWithinItsCapacities) {
  // p distinct patterns of n raters, the first rater giving category NCAT
  // and the others 1 or 2 (p at most 2^(n-1)).
  const auto distinct = [](int n, int NCAT, int p) {
    std::vector<std::vector<int>> cases;
    for (int k = 0; k < p; ++k) {
      std::vector<int> pattern;
      for (int i = n - 1; i >= 0; --i) pattern.push_back(1 + ((k >> i) & 1));
      pattern.front() = NCAT;
      cases.push_back(pattern);
    }
    return tabulate(NCAT, cases);
  };
  PatternTable missing = distinct(3, 3, 4);
  missing.patterns[2][1] = 0;
  const struct {
    const char* what;
    PatternTable table;
    bool held;
  } cases[] = {
      {"30 raters", distinct(30, 2, 4), true},
      {"9 categories", distinct(9, 9, 4), true},
      {"31 raters", distinct(31, 2, 4), false},
      {"10 categories", distinct(3, 10, 4), false},
      {"1000 distinct patterns", distinct(11, 2, 1000), true},
      {"1001 distinct patterns", distinct(11, 2, 1001), false},
      {"a missing rating", missing, false},
      {"9^10 possible patterns, at most 2147483647", distinct(10, 9, 4), false},
  };
  for (const auto& c : cases) EXPECT_EQ(engine_holds(c.table), c.held) << c.what;
  EXPECT_EQ(distinct(11, 2, 1001).patterns.size(), 1001u);
}

}  // namespace
}  // namespace vornfit
