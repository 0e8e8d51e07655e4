#include "ratings.h"

#include <gtest/gtest.h>

#include "test_files.h"


namespace vornfit {
namespace {

Ratings ratings_of(const std::string& bytes, const RatingOptions& options = {}) {
  return read_ratings(parse_csv("r.csv", bytes), options);
}

// A header of n rater columns R1..Rn and one row per category, in which
// every rater gives that category.
std::string wide(int n, std::initializer_list<const char*> rows) {
  std::string s;
  for (int k = 1; k <= n; ++k) s += (k > 1 ? ",R" : "R") + std::to_string(k);
  for (const char* cat : rows) {
    s += "\n";
    for (int k = 1; k <= n; ++k) s += (k > 1 ? "," : "") + std::string(cat);
  }
  return s + "\n";
}

TEST(Ratings, LabelsAreCategoriesInTheirOrder) {
  const Ratings r = ratings_of("id,X,Y\n1,high,low\n2,mid,mid\n", {{"X", "Y"}, {"low", "mid", "high"}});
  EXPECT_EQ(r.raters, (std::vector<std::string>{"X", "Y"}));
  EXPECT_EQ(r.NCAT(), 3);
  EXPECT_EQ(r.cases, (std::vector<std::vector<int>>{{3, 1}, {2, 2}}));
  EXPECT_EQ(r.lines, (std::vector<int>{2, 3}));
}

TEST(Ratings, IntegerCategoriesCountUpToTheHighestSeen) {
  const Ratings r = ratings_of("A,B\n1,4\n2,3\n");
  EXPECT_EQ(r.levels, (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(r.cases, (std::vector<std::vector<int>>{{1, 4}, {2, 3}}));
}

// A missing rating (empty, NA or .) is category 0 of a case that is kept,
// unless incomplete cases are dropped; a row without any rating is dropped.
TEST(Ratings, MissingRatingsAreKeptUnlessIncompleteCasesAreDropped) {
  const std::string csv = "id,A,B\n1,1,2\n2,,2\n3,NA,1\n4,2,.\n5,2,2\n6,,NA\n";
  const Ratings kept = ratings_of(csv, {{"A", "B"}, {}});
  EXPECT_EQ(kept.cases, (std::vector<std::vector<int>>{{1, 2}, {0, 2}, {0, 1}, {2, 0}, {2, 2}}));
  EXPECT_EQ(kept.lines, (std::vector<int>{2, 3, 4, 5, 6}));
  EXPECT_EQ(kept.missing, 3);
  EXPECT_TRUE(kept.dropped.empty());
  EXPECT_EQ(kept.empty, std::vector<int>{7});

  const Ratings complete = ratings_of(csv, {{"A", "B"}, {}, true});
  EXPECT_EQ(complete.lines, (std::vector<int>{2, 6}));
  EXPECT_EQ(complete.dropped, (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(complete.empty, std::vector<int>{7});
  EXPECT_EQ(complete.missing, 0);
}

TEST(Ratings, MissingValuesInColumnsNotChosenDoNotCount) {
  EXPECT_EQ(ratings_of("note,A,B\n,1,2\n,2,1\n", {{"A", "B"}, {}}).cases.size(), 2u);
}

TEST(Ratings, RefusalsNameTheFileLineAndColumn) {
  const struct {
    std::string bytes;
    RatingOptions options;
    const char* error;
  } cases[] = {
      {"A,B\n1,2\n2,x\n", {}, "r.csv:3: column B: rating \"x\" is not a category 1, 2, ... (give the labels in order with --levels)"},
      {"A,B\n1,2\n0,1\n", {}, "r.csv:3: column A: rating \"0\" is not a category 1, 2, ... (give the labels in order with --levels)"},
      {"A,B\n1,2\n2.5,1\n", {}, "r.csv:3: column A: rating \"2.5\" is not a category 1, 2, ... (give the labels in order with --levels)"},
      {"A,B\n1,\"x\ny\"\n", {}, "r.csv:3: column B: rating \"x\\ny\" is not a category 1, 2, ... (give the labels in order with --levels)"},
      {"A,B\n1,10\n", {}, "r.csv:2: column B: category 10 is more than the program's 9 categories"},
      {"A,B\nlo,hi\nlo,mid\n", {{}, {"lo", "hi"}}, "r.csv:3: column B: rating \"mid\" is not one of the levels lo,hi"},
      {wide(31, {"1"}), {}, "r.csv:1: column R31: 31 raters, more than the program's 30"},
      {"A,B\n1,2\n", {{"A", "C"}, {}}, "r.csv:1: no column is named \"C\" (the columns are A,B)"},
      {"A,B\n1,2\n", {{"A", "A"}, {}}, "r.csv:1: column \"A\" is chosen twice"},
      {"A,B,A\n1,2,1\n", {}, "r.csv:1: the header names \"A\" twice; each column needs a name of its own"},
      {"A,B,A\n1,2,1\n", {{"B", "A"}, {}}, "r.csv:1: the header names \"A\" twice; each column needs a name of its own"},
      {"A,B\n1,2\n", {{}, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}}, "--levels: 10 levels, more than the program's 9 categories"},
      {"A,B\n1,2\n", {{}, {"1", "2", "1"}}, "--levels: the level \"1\" is given twice"},
      {"A,B\n1,1\n1,1\n", {}, "r.csv: the ratings use only one category; the model needs at least 2"},
      {"A,B\n1,\n,2\n", {{}, {}, true}, "r.csv: no row has a rating from every rater (2 rows with a missing rating)"},
      {"A,B\n,\nNA,.\n", {}, "r.csv: no row has any rating (2 rows without one)"},
      {"A,B\n", {}, "r.csv: the file has no rows of ratings after its header"},
      {wide(20, {"3"}), {}, "r.csv: 20 raters with 3 categories give more than 2147483647 possible patterns, the program's limit"},
  };
  for (const auto& c : cases) EXPECT_EQ(testing::error_of([&] { ratings_of(c.bytes, c.options); }), c.error) << c.bytes;
}

TEST(Ratings, AHeaderNameGivenTwiceIsAcceptedInAColumnLeftOut) {
  EXPECT_EQ(ratings_of("note,A,B,note\nx,1,2,y\nz,2,1,w\n", {{"A", "B"}, {}}).NITEM(), 2);
}

TEST(Ratings, TheLimitsThemselvesAreAccepted) {
  EXPECT_EQ(ratings_of(wide(30, {"1", "2"})).NITEM(), 30);
  EXPECT_EQ(ratings_of(wide(2, {"1", "9"})).NCAT(), 9);
  EXPECT_EQ(ratings_of(wide(19, {"1", "3"})).NITEM(), 19);  // 3^19 patterns fit in 32 bits
}

}  // namespace
}  // namespace vornfit
