#include "data/ratings.h"

#include <gtest/gtest.h>

#include "test_files.h"


namespace vornfit {
namespace {

struct Read {
  Ratings ratings;
  std::vector<std::vector<int>> cases;
  std::vector<int> lines;
  std::vector<long> weights;
  std::vector<std::string> ids;
};

Read read_of(const std::string& bytes, const RatingOptions& options = {}) {
  Read r;
  r.ratings = read_ratings("r.csv", bytes, options, [&](const ReadCase& c) {
    r.lines.push_back(c.line);
    r.cases.push_back(c.pattern);
    r.weights.push_back(c.weight);
    r.ids.push_back(c.id);
  });
  return r;
}

Ratings ratings_of(const std::string& bytes, const RatingOptions& options = {}) { return read_of(bytes, options).ratings; }

// A header of n rater columns R1..Rn and one row per category, in which
// every rater gives that category.
std::string wide(int n, std::initializer_list<const char*> rows) {
  std::string s;
  for (int k = 1; k <= n; ++k) {
    if (k > 1) s += ',';
    s += 'R';
    s += std::to_string(k);
  }
  for (const char* cat : rows) {
    s += '\n';
    for (int k = 1; k <= n; ++k) {
      if (k > 1) s += ',';
      s += cat;
    }
  }
  return s + "\n";
}

// Options of every column by default, with an identifier and frequencies.
RatingOptions other_columns(std::string id, std::string weights, std::vector<std::string> columns = {}) {
  RatingOptions o;
  o.columns = std::move(columns);
  o.id = std::move(id);
  o.weights = std::move(weights);
  return o;
}

// The column "K" of the values 1..n, each its own, beside two raters.
std::string numbered(int n) {
  std::string s = "K,A,B\n";
  for (int k = 1; k <= n; ++k) s += std::to_string(k) + "," + std::to_string(k % 2 + 1) + ",1\n";
  return s;
}

// The labels "1" to "n".
std::vector<std::string> numbers(int n) {
  std::vector<std::string> labels;
  for (int j = 1; j <= n; ++j) labels.push_back(std::to_string(j));
  return labels;
}

TEST(Ratings, LabelsAreCategoriesInTheirOrder) {
  const Read r = read_of("id,X,Y\n1,high,low\n2,mid,mid\n", {{"X", "Y"}, {"low", "mid", "high"}});
  EXPECT_EQ(r.ratings.raters, (std::vector<std::string>{"X", "Y"}));
  EXPECT_EQ(r.ratings.NCAT(), 3);
  EXPECT_EQ(r.ratings.cases, 2);
  EXPECT_EQ(r.cases, (std::vector<std::vector<int>>{{3, 1}, {2, 2}}));
  EXPECT_EQ(r.lines, (std::vector<int>{2, 3}));
}

TEST(Ratings, IntegerCategoriesCountUpToTheHighestSeen) {
  const Read r = read_of("A,B\n1,4\n2,3\n");
  EXPECT_EQ(r.ratings.levels, (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(r.cases, (std::vector<std::vector<int>>{{1, 4}, {2, 3}}));
}

// A missing rating (empty, NA or .) is category 0 of a case that is kept,
// unless incomplete cases are dropped; a row without any rating is dropped.
TEST(Ratings, MissingRatingsAreKeptUnlessIncompleteCasesAreDropped) {
  const std::string csv = "id,A,B\n1,1,2\n2,,2\n3,NA,1\n4,2,.\n5,2,2\n6,,NA\n";
  const Read kept = read_of(csv, {{"A", "B"}, {}});
  EXPECT_EQ(kept.cases, (std::vector<std::vector<int>>{{1, 2}, {0, 2}, {0, 1}, {2, 0}, {2, 2}}));
  EXPECT_EQ(kept.lines, (std::vector<int>{2, 3, 4, 5, 6}));
  EXPECT_EQ(kept.ratings.missing, 3);
  EXPECT_TRUE(kept.ratings.dropped.empty());
  EXPECT_EQ(kept.ratings.empty, std::vector<int>{7});

  const Read complete = read_of(csv, {{"A", "B"}, {}, true});
  EXPECT_EQ(complete.lines, (std::vector<int>{2, 6}));
  EXPECT_EQ(complete.ratings.dropped, (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(complete.ratings.empty, std::vector<int>{7});
  EXPECT_EQ(complete.ratings.missing, 0);
}

TEST(Ratings, MissingValuesInColumnsNotChosenDoNotCount) {
  EXPECT_EQ(ratings_of("note,A,B\n,1,2\n,2,1\n", {{"A", "B"}, {}}).cases, 2);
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
      {"A,B\n1,101\n", {}, "r.csv:2: column B: category 101 is more than vornfit's 100 categories"},
      {"A,B\nlo,hi\nlo,mid\n", {{}, {"lo", "hi"}}, "r.csv:3: column B: rating \"mid\" is not one of the levels lo,hi"},
      {wide(1001, {"1"}), {}, "r.csv:1: column R1001: 1001 raters, more than vornfit's 1000"},
      {"A,B\n1,2\n", {{"A", "C"}, {}}, "r.csv:1: no column is named \"C\" (the columns are A,B)"},
      {"A,B\n1,2\n", {{"A", "A"}, {}}, "r.csv:1: column \"A\" is chosen twice"},
      {"A,B,A\n1,2,1\n", {}, "r.csv:1: the header names \"A\" twice; each column needs a name of its own"},
      {"A,B,A\n1,2,1\n", {{"B", "A"}, {}}, "r.csv:1: the header names \"A\" twice; each column needs a name of its own"},
      {"A,B\n1,2\n", {{}, numbers(101)}, "--levels: 101 levels, more than vornfit's 100 categories"},
      {"A,B\n1,2\n", {{}, {"1", "2", "1"}}, "--levels: the level \"1\" is given twice"},
      {"A,B\n1,1\n1,1\n", {}, "r.csv: the ratings use only one category; the model needs at least 2"},
      {"A,B\n1,\n,2\n", {{}, {}, true}, "r.csv: no row has a rating from every rater (2 rows with a missing rating)"},
      {"A,B\n,\nNA,.\n", {}, "r.csv: no row has any rating (2 rows without one)"},
      {"A,B\n", {}, "r.csv: the file has no rows of ratings after its header"},
      // Identifiers taken by default, refused before any rating is.
      {"id,A,B\nx7,1,2\n", {}, "r.csv:1: column \"id\" looks like an identifier (by its name), not a rater; --id id carries it into the cases, --columns lists the raters"},
      {"A,case_id,B\n1,1,2\n", {}, "r.csv:1: column \"case_id\" looks like an identifier (by its name), not a rater; --id case_id carries it into the cases, --columns lists the raters"},
      {"A,subjectID,B\n1,1,2\n", {}, "r.csv:1: column \"subjectID\" looks like an identifier (by its name), not a rater; --id subjectID carries it into the cases, --columns lists the raters"},
      {"\"\",A,B\n\"1\",1,2\n", {}, "r.csv:1: column 1 has no name (as R's write.csv writes row names), not a rater; --columns lists the raters"},
      {numbered(10), {}, "r.csv:1: column \"K\" looks like an identifier (its 10 values all differ), not a rater; --id K carries it into the cases, --columns lists the raters"},
      {numbered(101), {}, "r.csv:1: column \"K\" looks like an identifier (more than 100 distinct values), not a rater; --id K carries it into the cases, --columns lists the raters"},
      {"A B C\n1 2 1\n", {}, "r.csv:1: the header is one column \"A B C\"; fields separated by spaces need --sep space"},
      {"A|B|C\n1|2|1\n", {}, "r.csv:1: the header is one column \"A|B|C\"; fields separated by bars need --sep '|'"},
      // Frequencies and identifiers.
      {"A,B,n\n1,2,3\n2,2,2.5\n", other_columns("", "n"), "r.csv:3: column n: frequency \"2.5\" is not a whole number of cases 0, 1, 2, ..."},
      {"A,B,n\n1,2,-1\n", other_columns("", "n"), "r.csv:2: column n: frequency \"-1\" is not a whole number of cases 0, 1, 2, ..."},
      {"A,B,n\n1,2,\n", other_columns("", "n"), "r.csv:2: column n: frequency \"\" is not a whole number of cases 0, 1, 2, ..."},
      {"A,B,n\n1,2,999999999\n2,2,999999999\n2,1,999999999\n", other_columns("", "n"), "r.csv:4: column n: the frequencies add up to more than 2147483647 cases"},
      {"A,B\n1,2\n", other_columns("", "n"), "r.csv:1: --weights: no column is named \"n\" (the columns are A,B)"},
      {"A,B\n1,2\n", other_columns("who", ""), "r.csv:1: --id: no column is named \"who\" (the columns are A,B)"},
      {"A,B,n\n1,2,1\n", other_columns("n", "n"), "r.csv:1: column \"n\" is given to both --id and --weights"},
      {"A,B,n\n1,2,1\n", other_columns("", "n", {"A", "n"}), "r.csv:1: column \"n\" is given to --columns and to --weights"},
      {"A,B,n,n\n1,2,1,1\n", other_columns("", "n"), "r.csv:1: the header names \"n\" twice; each column needs a name of its own"},
  };
  for (const auto& c : cases) EXPECT_EQ(testing::error_of([&] { ratings_of(c.bytes, c.options); }), c.error) << c.bytes;
}

// An identifier named as such, or left out of --columns, is no rater; nor
// is a column of values that a rating scale could give each case.
TEST(Ratings, IdentifiersAreCarriedAndRatersThatLookLikeThemAreTakenWhenListed) {
  EXPECT_EQ(ratings_of(numbered(12), {{"K", "A"}, {}}).raters, (std::vector<std::string>{"K", "A"}));
  EXPECT_EQ(ratings_of(numbered(12), {{"A", "B"}, {}}).raters, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(ratings_of(numbered(9)).raters, (std::vector<std::string>{"K", "A", "B"}));
  const Read r = read_of("bottle,A,B\nb1,1,2\nb2,2,2\n", other_columns("bottle", ""));
  EXPECT_EQ(r.ratings.raters, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(r.ids, (std::vector<std::string>{"b1", "b2"}));
  for (const char* name : {"idea", "valid", "Kid", "OID", "Rater 1", "A"})
    EXPECT_EQ(identifier_reason(name, 2, 12), "") << name;
}

// A row of frequency n is n cases: counted as such, its missing ratings too,
// and handed over once with its weight; a row of no case is handed over
// but adds nothing.
TEST(Ratings, AFrequencyIsTheCasesOfItsRow) {
  const Read r = read_of("A,B,n\n1,2,3\n2,,0\n2,2,1\n1,,4\n", other_columns("", "n"));
  EXPECT_EQ(r.ratings.raters, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(r.ratings.weights, "n");
  EXPECT_EQ(r.ratings.cases, 8);
  EXPECT_EQ(r.ratings.rows, 4);
  EXPECT_EQ(r.ratings.missing, 4);
  EXPECT_EQ(r.cases, (std::vector<std::vector<int>>{{1, 2}, {2, 0}, {2, 2}, {1, 0}}));
  EXPECT_EQ(r.weights, (std::vector<long>{3, 0, 1, 4}));
  EXPECT_EQ(r.lines, (std::vector<int>{2, 3, 4, 5}));
}

TEST(Ratings, AHeaderNameGivenTwiceIsAcceptedInAColumnLeftOut) {
  EXPECT_EQ(ratings_of("note,A,B,note\nx,1,2,y\nz,2,1,w\n", {{"A", "B"}, {}}).NITEM(), 2);
}

// vornfit's own limits, not the engine's: beyond 30 raters, 9 categories
// and 2^31 - 1 possible patterns.
TEST(Ratings, TheLimitsThemselvesAreAccepted) {
  const struct {
    std::string bytes;
    RatingOptions options;
    int NITEM, NCAT;
  } cases[] = {
      {wide(1000, {"1", "2"}), {}, 1000, 2},
      {wide(2, {"1", "100"}), {}, 2, 100},
      {wide(2, {"1", "100"}), {{}, numbers(100)}, 2, 100},
      {wide(31, {"1", "2"}), {}, 31, 2},
      {wide(2, {"1", "10"}), {}, 2, 10},
      {wide(20, {"1", "3"}), {}, 20, 3},   // 3^20 possible patterns, beyond 32 bits
      {wide(60, {"1", "99"}), {}, 60, 99},  // 99^60, beyond 64 bits
  };
  for (const auto& c : cases) {
    const Ratings r = ratings_of(c.bytes, c.options);
    EXPECT_EQ(r.NITEM(), c.NITEM);
    EXPECT_EQ(r.NCAT(), c.NCAT);
  }
}

// What a message quotes from the file is cut, so that it stays one short
// line: a huge field, a long name, the list of a wide header's columns. A
// header of a million columns is refused at once, not after a check of
// every pair of its names.
TEST(Ratings, MessagesCutWhatTheyQuote) {
  const std::string big(100000, 'x');
  const std::string a64 = std::string(62, 'a') + "\xc3\xa9";  // 64 bytes, the last character two of them
  std::string many_names;
  for (int k = 0; k < 1000000; ++k) many_names += (k ? ",c" : "c") + std::to_string(k);
  const struct {
    std::string bytes;
    RatingOptions options;
    std::string message;
  } cases[] = {
      {"A,B\n1," + big + "\n", {},
       "r.csv:2: column B: rating \"" + std::string(64, 'x') +
           "...\" (100000 bytes) is not a category 1, 2, ... (give the labels in order with --levels)"},
      {"A,B\n1,2" + a64 + "z\n", {},  // cut before the character that the 65th byte ends
       "r.csv:2: column B: rating \"2" + std::string(62, 'a') + "...\" (66 bytes) is not a category 1, 2, ... (give "
       "the labels in order with --levels)"},
      {many_names + "\n", {}, "r.csv:1: column c1000: 1000000 raters, more than vornfit's 1000"},
      {many_names.substr(0, many_names.find(",c2000")) + "\n1\n", {{"Z"}, {}},
       "r.csv:1: no column is named \"Z\" (the columns are c0,c1,c2,c3,c4,c5,c6,c7,c8,c9, and 1990 more)"},
      {big + ",B\n1,2\n", {{"B", "C"}, {}},
       "r.csv:1: no column is named \"C\" (the columns are " + std::string(64, 'x') + "... (100000 bytes),B)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(testing::error_of([&] { ratings_of(c.bytes, c.options); }), c.message) << c.message.substr(0, 80);
}

}  // namespace
}  // namespace vornfit
