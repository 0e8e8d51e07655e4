#include "pattern_table.h"

#include <gtest/gtest.h>

#include "test_files.h"

namespace vornfit {
namespace {

Ratings ratings(int NCAT, std::vector<std::vector<int>> cases) {
  Ratings r;
  r.file = "r.csv";
  for (size_t i = 0; i < cases.front().size(); ++i) r.raters.push_back("R" + std::to_string(i + 1));
  for (int j = 1; j <= NCAT; ++j) r.levels.push_back(std::to_string(j));
  for (size_t n = 0; n < cases.size(); ++n) r.lines.push_back(static_cast<int>(n) + 2);
  r.cases = std::move(cases);
  return r;
}

TEST(PatternTable, KeepsDistinctPatternsInTheOrderTheyFirstOccur) {
  const PatternTable t = tabulate(ratings(3, {{2, 1}, {1, 1}, {2, 1}, {3, 3}, {1, 1}, {2, 1}}));
  EXPECT_EQ(t.patterns, (std::vector<std::vector<int>>{{2, 1}, {1, 1}, {3, 3}}));
  EXPECT_EQ(t.freq, (std::vector<long>{3, 2, 1}));
  EXPECT_EQ(t.cases(), 6);
  EXPECT_EQ(t.count(0, 2), 3);
  EXPECT_EQ(t.count(1, 1), 5);
}

TEST(PatternTable, WritesTheShorterDataFile) {
  // 2 raters, 2 categories: all 4 cells observed, the table is the shorter file.
  const DataFile table = data_file(tabulate(ratings(2, {{2, 2}, {1, 1}, {1, 2}, {2, 1}, {1, 1}})));
  EXPECT_EQ(table.KDATA, 0);
  EXPECT_EQ(table.bytes, "2 1 1 1\r\n");
  // One pattern of 4 raters with 3 categories: the list is shorter than 81 cells.
  const DataFile list = data_file(tabulate(ratings(3, {{1, 2, 3, 1}, {1, 2, 3, 1}})));
  EXPECT_EQ(list.KDATA, 1);
  EXPECT_EQ(list.bytes, "1\r\n1 2 3 1 2\r\n");
}

TEST(PatternTable, FullTableRunsTenValuesALine) {
  std::vector<std::vector<int>> cases;
  for (int a = 1; a <= 3; ++a)
    for (int b = 1; b <= 2; ++b)
      for (int c = 1; c <= 2; ++c) cases.push_back({a, b, c});
  EXPECT_EQ(data_file(tabulate(ratings(3, cases))).bytes, "1 1 0 1 1 0 0 0 0 1\r\n1 0 1 1 0 0 0 0 1 1\r\n0 1 1 0 0 0 0\r\n");
}

TEST(PatternTable, RefusesMoreDistinctPatternsThanTheProgramsCells) {
  // 11 raters with 2 categories: 2048 possible patterns, so no full table.
  std::vector<std::vector<int>> cases;
  for (int p = 0; p < 1001; ++p) {
    std::vector<int> pattern;
    for (int i = 10; i >= 0; --i) pattern.push_back(1 + ((p >> i) & 1));
    cases.push_back(pattern);
  }
  EXPECT_EQ(testing::error_of([&] { tabulate(ratings(2, cases)); }),
            "r.csv:1002: more than 1000 distinct rating patterns, the program's limit of cells");
  cases.pop_back();
  EXPECT_EQ(tabulate(ratings(2, cases)).patterns.size(), 1000u);
}

}  // namespace
}  // namespace vornfit
