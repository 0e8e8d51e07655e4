/*
 * Writes labels.json into a scratch directory and reads it with read_labels, first with malformed
 * contents to pin the exact error text, then with labels_text's output to check the round trip.
 */
#include "store/labels.h"

#include <gtest/gtest.h>

#include "test_files.h"

namespace vornfit {
namespace {

TEST(Labels, AFileNotOfPrepareIsRefusedInTheToolsOwnWords) {
  const struct {
    const char* bytes;
    // The message after the file's path, which is known only once the scratch directory exists.
    // The first text has 16 bytes, so byte 17 is just past its end.
    const char* problem;
  } cases[] = {
      {"{\"raters\": [\"A\",", ": not JSON (at byte 17); run vornfit prepare again, or remove the file"},
      {"{\"raters\": 3, \"levels\": []}",
       ": needs \"raters\" and \"levels\", lists of names; run vornfit prepare again, or remove the file"},
      {"[]", ": needs \"raters\" and \"levels\", lists of names; run vornfit prepare again, or remove the file"},
      {"{\"raters\": [\"A\", \"B\"], \"levels\": [\"1\", \"2\"], \"covariates\": [\"age\", 3]}",
       ": \"covariates\" is not a list of column names; run vornfit prepare again"},
  };
  for (const auto& c : cases) {
    testing::ScratchDir dir;
    write_file(dir.path("labels.json"), c.bytes);
    EXPECT_EQ(testing::error_of([&] { read_labels(dir.path(), 2, 2); }), dir.path("labels.json") + c.problem) << c.bytes;
  }
}

// prepare --covariates keeps the covariates' columns, which fit reads back.
TEST(Labels, TheCovariatesColumnsAreReadBack) {
  testing::ScratchDir dir;
  // Two raters and two levels, to agree with the 2, 2 given to read_labels.
  write_file(dir.path("labels.json"), labels_text({{"A", "B"}, {"1", "2"}, "r.csv", "", "", "ordinal", {"age", "site"}}));
  const Labels l = read_labels(dir.path(), 2, 2);
  EXPECT_EQ(l.membership, "ordinal");
  EXPECT_EQ(l.covariates, (std::vector<std::string>{"age", "site"}));
}

}  // namespace
}  // namespace vornfit
