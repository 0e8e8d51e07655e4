#include "store/pattern_file.h"

#include <gtest/gtest.h>

#include <string>

#include "test_files.h"

namespace vornfit {
namespace {

// A damaged patterns.csv is refused at its line, before any fit: a file cut
// to its header would otherwise be fitted as a study of no cases.
TEST(PatternFile, RefusesDamagedFilesAtTheirLine) {
  const struct {
    const char* bytes;
    const char* refusal;
  } cases[] = {
      {"A,B,frequency\n", "p.csv:1: no pattern after the header"},
      {"A,B,n\n1,2,3\n", "p.csv:1: the last column is not the frequency"},
      {"A,B,frequency\n1,2,3\n,,2\n", "p.csv:3: a pattern without any rating"},
      {"A,B,frequency\n1,2,0\n", "p.csv:2: column frequency: \"0\" is not a positive whole number"},
      {"A,B,frequency\n1,4,1\n", "p.csv:2: column B: \"4\" is not a category 1 to 3"},
  };
  for (const auto& c : cases) EXPECT_EQ(testing::error_of([&] { read_pattern_file("p.csv", c.bytes, 3); }), c.refusal);
  const PatternTable t = read_pattern_file("p.csv", "A,B,frequency\n1,,3\n2,3,1\n", 3);
  EXPECT_EQ(t.patterns, (std::vector<std::vector<int>>{{1, 0}, {2, 3}}));
  EXPECT_EQ(t.freq, (std::vector<long>{3, 1}));
}

}  // namespace
}  // namespace vornfit
