#include "store/labels.h"

#include <gtest/gtest.h>

#include "test_files.h"

namespace vornfit {
namespace {

TEST(Labels, AFileNotOfPrepareIsRefusedInTheToolsOwnWords) {
  const struct {
    const char* bytes;
    const char* problem;
  } cases[] = {
      {"{\"raters\": [\"A\",", ": not JSON (at byte 17); run vornfit prepare again, or remove the file"},
      {"{\"raters\": 3, \"levels\": []}",
       ": needs \"raters\" and \"levels\", lists of names; run vornfit prepare again, or remove the file"},
      {"[]", ": needs \"raters\" and \"levels\", lists of names; run vornfit prepare again, or remove the file"},
  };
  for (const auto& c : cases) {
    testing::ScratchDir dir;
    write_file(dir.path("labels.json"), c.bytes);
    EXPECT_EQ(testing::error_of([&] { read_labels(dir.path(), 2, 2); }), dir.path("labels.json") + c.problem) << c.bytes;
  }
}

}  // namespace
}  // namespace vornfit
