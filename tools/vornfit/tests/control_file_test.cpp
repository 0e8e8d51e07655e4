#include "control_file.h"

#include <gtest/gtest.h>

#include "files.h"
#include "test_files.h"

namespace vornfit {
namespace {

std::string error_of(const std::string& bytes) {
  return testing::error_of([&] { read_control("dir/INPUT", bytes); });
}

TEST(ControlFile, StartFieldsTakeTheFewestDecimalsThatReadBack) {
  const struct {
    double v;
    const char* field;
  } cases[] = {
      {0.0, "      0.00"},
      {-1.5, "     -1.50"},
      {1.0 / 3.0, "0.33333333"},   // as many decimals as 10 columns hold
      {-2.0 / 3.0, "-0.6666667"},
      {0.125, "     0.125"},
      {1234.5678, " 1234.5678"},
      {-0.05, "     -0.05"},
  };
  for (const auto& c : cases) EXPECT_EQ(start_field(c.v), c.field) << c.v;
}

TEST(ControlFile, ReadsBackWhatItWrites) {
  const std::string text = read_file(testing::reference_case("carc3_kt0") + "/INPUT");
  const ControlFile c = read_control("INPUT", text);
  EXPECT_EQ(c.title, "Carcinoma 7 pathologists, 3 located classes, thresholds per rater");
  EXPECT_EQ(c.NCLASS, 3);
  EXPECT_EQ(c.start.size(), 41u);
  EXPECT_EQ(c.start[3], 1.0 / 3.0);  // class weights come back normalised
  ControlFile again = read_control("INPUT", control_text(c));
  EXPECT_EQ(again.start, c.start);
  EXPECT_EQ(control_text(again), control_text(c));
}

TEST(ControlFile, RefusesWhatVornRefusesAndStartValuesFromStart) {
  std::string text = read_file(testing::reference_case("carc3_kt0") + "/INPUT");
  std::string twelve_classes = text;
  twelve_classes.replace(twelve_classes.find("\r\n   3\r\n") + 2, 4, "  12");
  EXPECT_EQ(error_of(twelve_classes), "dir/INPUT: INPUT, line 4 (channel 5): NCLASS = 12 is outside 1 to 9");
  std::string from_start = text;
  from_start.replace(from_start.find("\r\n   0\r\n") + 2, 4, "   1");
  EXPECT_EQ(error_of(from_start),
            "dir/INPUT: line 3 is 1, so the start values would come from START; vornfit needs them in the control "
            "file (set line 3 to 0 and list them from line 24)");
}

}  // namespace
}  // namespace vornfit
