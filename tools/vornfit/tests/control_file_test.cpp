/*
 * Checks that start values and whole control files survive being written as text and read back,
 * and that unusable files are refused with an exact message. Most cases edit or re-read the
 * reference case carc3_kt0, and one builds a larger design in memory. Reading rescales the class
 * weights to sum to 1, so the round trips compare against normalised weights.
 */
#include "store/control_file.h"

#include <gtest/gtest.h>

#include "base/files.h"
#include "test_files.h"

namespace vornfit {
namespace {

// The name passed here is the prefix that each expected message starts with.
std::string error_of(const std::string& bytes) {
  return testing::error_of([&] { read_control("dir/INPUT", bytes); });
}

// Each field is 10 columns wide, right-aligned, with at least two decimals. A minus sign uses a
// column, so -2/3 keeps 7 decimals where 1/3 keeps 8.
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
  // A weight of 1/3 is written as 0.33333333, so exact equality depends on reading normalising it
  // again.
  EXPECT_EQ(again.start, c.start);
  EXPECT_EQ(control_text(again), control_text(c));
}

// A design the engine's tables hold is read by the engine's own reader, with
// its messages; a larger one in the same layout within vornfit's limits.
TEST(ControlFile, RefusesWhatVornRefusesWithinItsTablesAndVornfitsLimitsBeyond) {
  const std::string text = read_file(testing::reference_case("carc3_kt0") + "/INPUT");
  auto with_classes = [&](const char* field) {
    std::string s = text;
    // The +2 steps over the line break, and the replacement must also be 4 characters to keep the
    // field's width.
    return s.replace(s.find("\r\n   3\r\n") + 2, 4, field);
  };
  std::string from_start = text;
  from_start.replace(from_start.find("\r\n   0\r\n") + 2, 4, "   1");
  const struct {
    std::string bytes;
    const char* error;
  } cases[] = {
      {with_classes("   0"), "dir/INPUT: INPUT, line 4 (channel 5): NCLASS = 0 is outside 1 to 9"},
      {with_classes("  51"), "dir/INPUT: INPUT, line 4 (channel 5): NCLASS = 51 is outside 1 to 50"},
      // 12 classes need 56 start values; the file has 41.
      {with_classes("  12"), "dir/INPUT: INPUT, line 65 (channel 5): end of file: another line is needed"},
      {from_start,
       "dir/INPUT: line 3 is 1, so the start values would come from START; vornfit needs them in the control "
       "file (set line 3 to 0 and list them from line 24)"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.bytes), c.error);
}

TEST(ControlFile, ReadsBackADesignBeyondTheEnginesTables) {
  ControlFile c;
  c.title = "40 raters";
  c.NCLASS = 12, c.NCAT = 3, c.NITEM = 40, c.KTHRES = 1;
  c.FIXLST[0] = 100;
  // K counts from 1, so 13 to 24 are the weights; eighths need at most three decimals and read
  // back exactly.
  for (int K = 1; K <= c.blocks().total(); ++K) c.start.push_back(K <= 2 * c.NCLASS && K > c.NCLASS ? 0.25 : K / 8.0);
  const ControlFile back = read_control("INPUT", control_text(c));
  EXPECT_EQ(back.title, c.title);
  EXPECT_EQ(back.NITEM, 40);
  EXPECT_EQ(back.FIXLST, c.FIXLST);
  std::vector<double> normalised = c.start;
  // Twelve weights of 0.25 sum to 3, and 0.25 / 3 is 1/12.
  for (int k = c.NCLASS; k < 2 * c.NCLASS; ++k) normalised[static_cast<size_t>(k)] = 1.0 / 12;
  EXPECT_EQ(back.start, normalised);
  // Compared with a second reading, not with c, whose weights are still 0.25.
  EXPECT_EQ(control_text(back), control_text(read_control("INPUT", control_text(back))));
}

}  // namespace
}  // namespace vornfit
