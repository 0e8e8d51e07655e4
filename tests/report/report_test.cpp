/*
 * Runs REPORT on small hand-filled designs and checks the text it leaves in the state's output
 * file. One test compares the whole output with a stored fixture; the others change a few fields
 * of a fresh state and look at the lines these affect. Some expected outputs are cut from the same
 * fixture, so a change to its text reaches several tests. Other checks use fixed line positions,
 * counted from 0, which shift when a line is added above them.
 */
#include "report/report.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "two_raters.h"

namespace vorn {
namespace {

using testing::lines_of;
using testing::read_fixture;
using testing::two_raters;
using Lines = std::vector<std::string>;

// The lines come from the whole output file, so callers pass a fresh state for each report.
Lines report_lines(RunState& st, int32_t flag = 1) {
  REPORT(st, flag);
  return lines_of(st.io.output.bytes());
}

// The lines from the one equal to `first` up to, not including, the next one
// equal to `stop` (or the end).
Lines block(const Lines& lines, const std::string& first, const std::string& stop) {
  auto from = std::find(lines.begin(), lines.end(), first);
  // The search for `stop` begins one line later, so `first` and `stop` may be equal. When `first`
  // is absent the block is empty, and `from + 1` is not formed.
  auto to = from == lines.end() ? from : std::find(from + 1, lines.end(), stop);
  return Lines(from, to);
}

TEST(Report, TwoRatersWholeReport) {
  auto st = two_raters();
  REPORT(*st, 1);
  // Compares bytes, so the line endings count too.
  EXPECT_EQ(st->io.output.bytes(), read_fixture("two_raters.OUTPUT"));
}

TEST(Report, FlagSelectsTheConvergenceLine) {
  const Lines normal = lines_of(read_fixture("two_raters.OUTPUT"));
  // Kept as an index, because each case applies it to its own copy of the lines, where an iterator
  // into `normal` would not be valid.
  const auto at = std::find(normal.begin(), normal.end(), "   Convergence reached") - normal.begin();
  const struct {
    int32_t flag;
    const char* line;  // nullptr: no convergence line
  } cases[] = {{1, "   Convergence reached"}, {0, "   Convergence not reached"}, {2, nullptr}};
  for (const auto& c : cases) {
    Lines expected = normal;
    if (c.line) {
      expected[static_cast<size_t>(at)] = c.line;
    } else {
      // With flag 2 the line is gone altogether, with no blank line in its place.
      expected.erase(expected.begin() + at);
    }
    auto st = two_raters();
    EXPECT_EQ(report_lines(*st, c.flag), expected) << "flag " << c.flag;
  }
}

TEST(Report, OptionLinesOfTheDesign) {
  // Only the value 1 of KEQERR and of KOGIVE selects the restriction and the logistic ogive; 2
  // prints as 0 does. KTHRES 3 adds no line, like 0.
  const struct {
    int32_t keqerr, kogive, kthres;
    Lines options;
  } cases[] = {
      {0, 0, 0, {"   Normal ogive"}},
      {1, 1, 1, {"   Equal measurement error restriction", "   Logistic ogive", "   Simple bias model"}},
      {2, 2, 2, {"   Normal ogive", "   Identical thresholds model"}},
      {0, 1, 3, {"   Logistic ogive"}},
  };
  for (const auto& c : cases) {
    auto st = two_raters();
    st->KEQERR = c.keqerr;
    st->KOGIVE = c.kogive;
    st->KTHRES = c.kthres;
    const Lines lines = report_lines(*st);
    EXPECT_EQ(Lines(lines.begin() + 12, lines.begin() + 12 + static_cast<long>(c.options.size())), c.options);
    EXPECT_EQ(lines[12 + c.options.size()], "");
    EXPECT_EQ(lines[13 + c.options.size()], "");
    EXPECT_EQ(lines[14 + c.options.size()], "2. FIT STATISTICS");
  }
}

TEST(Report, RatioLineFollowsTheDegreesOfFreedom) {
  // With 2 categories and 2 raters there are 4 patterns, so df is 4 - 1 - NEST: 1, 0 and -5. The
  // chi-square 6.6176 gives 6.62 over 1 and -1.32 over -5; over 0 the field is filled with stars.
  const struct {
    int32_t nest;
    const char* df;
    const char* ratio;
  } cases[] = {
      {2, "   Degrees of freedom                    1", "   Pearson chi-square / df               6.62"},
      {3, "   Degrees of freedom                    0", "   Pearson chi-square / df          *********"},
      {8, "   Degrees of freedom                   -5", "   Pearson chi-square / df              -1.32"},
  };
  for (const auto& c : cases) {
    auto st = two_raters();
    st->NEST = c.nest;
    const Lines lines = report_lines(*st);
    EXPECT_EQ(lines[20], c.df);
    EXPECT_EQ(lines[22], c.ratio);
  }
}

TEST(Report, CommonMeasurementErrorHasOneRowAndNoMean) {
  auto st = two_raters();
  st->KEQERR = 1;
  st->NALPHA = 1;
  const Lines lines = report_lines(*st);
  // Classes at -1 and 1 with weight 0.5 have variance 1; with an error of 1 the last column is
  // sqrt(1 / (1 + 1)) = 0.707. The block runs to the next empty line, so a mean row would show up
  // here.
  EXPECT_EQ(block(lines, "      ------     -----     -----  ", ""),
            (Lines{"      ------     -----     -----  ", "       all       1.000     0.707"}));
}

TEST(Report, SingleClassHasNoLatentVarianceToShare) {
  auto st = two_raters();
  st->NCLASS = 1;
  st->CPROB[1] = 1;
  // EXPFRQ still holds the two-class values, which the classification would use, so that section
  // is switched off.
  st->KPRCLS = 0;
  const Lines lines = report_lines(*st);
  EXPECT_EQ(block(lines, "      ------     -----     -----  ", ""),
            (Lines{"      ------     -----     -----  ", "         1       1.000     0.000",
                   "         2       2.000     0.000", "                 -----     -----",
                   "      Mean       1.500     0.000"}));
}

// Three categories: two thresholds per set, a blank line between the sets of
// successive items, rows of the form "all" for a common set, and the biases
// of the simple bias model, the last item's included.
TEST(Report, ThresholdRowsOfEveryModel) {
  const std::string head = "      ------    --------    ---------";
  const struct {
    int32_t kthres, ntset;
    Lines rows;
  } cases[] = {
      {0, 2, {head, "         1          2         -0.500", "         1          3          1.125", "",
              "         2          2          0.250", "         2          3          2.000"}},
      {1, 1, {head, "       all           2         -0.500", "       all           3          1.125", "",
              "      Bias for item/rater  1:  -0.125", "      Bias for item/rater  2:   0.125"}},
      {2, 1, {head, "       all           2         -0.500", "       all           3          1.125"}},
      {3, 1, {head, "       all           2         -0.500", "       all           3          1.125"}},
  };
  for (const auto& c : cases) {
    auto st = two_raters();
    st->NCAT = 3;
    st->KTHRES = c.kthres;
    st->NTSET = c.ntset;
    // Category 1 has no threshold, and those of category 2 come from two_raters. Both sets and
    // both biases are filled in for every case, so the rows show which of them each model prints.
    st->THRESH[1][3] = 1.125;
    st->THRESH[2][3] = 2;
    st->BIAS[1] = -0.125;
    st->BIAS[2] = 0.125;
    // Without the last three sections the threshold table ends the report, so the tail can be
    // compared to its very end and extra rows would be noticed.
    st->KPRFRQ = st->KPRCND = st->KPRCLS = 0;
    const Lines lines = report_lines(*st);
    const Lines tail(std::find(lines.begin(), lines.end(), head), lines.end());
    EXPECT_EQ(tail, c.rows) << "KTHRES " << c.kthres;
  }
}

// Each print switch adds its section, in order, and only its section.
TEST(Report, PrintSwitchesChooseTheLastSections) {
  const Lines whole = lines_of(read_fixture("two_raters.OUTPUT"));
  const auto start = [&](const char* heading) {
    // Stepping back over the blank lines makes each slice carry its own spacing, so sections can
    // be left out or joined without gaps.
    return std::find(whole.begin(), whole.end(), heading) - 2;  // its two blank lines
  };
  const auto s4 = start("4. OBSERVED/EXPECTED FREQUENCIES");
  const auto s5 = start("5. CONDITIONAL RATING PROBABILITIES");
  const auto s6 = start("6.  CLASSIFICATION/SCORING ");
  // Bit 0 stands for section 4, bit 1 for section 5 and bit 2 for section 6: mask 5 expects
  // sections 4 and 6 alone.
  for (int mask = 0; mask < 8; ++mask) {
    auto st = two_raters();
    st->KPRFRQ = mask & 1;
    st->KPRCND = (mask >> 1) & 1;
    st->KPRCLS = mask & 4 ? -1 : 0;  // any non-zero value
    Lines expected(whole.begin(), s4);
    if (mask & 1) expected.insert(expected.end(), s4, s5);
    if (mask & 2) expected.insert(expected.end(), s5, s6);
    if (mask & 4) expected.insert(expected.end(), s6, whole.end());
    EXPECT_EQ(report_lines(*st), expected) << "switches " << mask;
  }
}

// A design of n raters with one stored cell whose ratings alternate 2, 1, 2, ...
std::unique_ptr<RunState> many_raters(int n) {
  auto st = two_raters();
  st->NITEM = st->NALPHA = st->NTSET = n;
  st->NCELL = 1;
  for (int k = 1; k <= n; ++k) {
    st->PATT[1][k] = 1 + k % 2;
    st->ALPHA[k] = 1;
  }
  // Has to follow the change of NITEM, which sets how many raters receive probabilities.
  testing::set_conditional(*st, 0.8, 0.2);
  return st;
}

std::string alternating(int n, const char* sep) {
  std::string s;
  // The separator goes before each rating, the first included: three raters give " 2 1 2" with a
  // blank and "212" without.
  for (int k = 1; k <= n; ++k) s += sep + std::to_string(1 + k % 2);
  return s;
}

// Section 4 gives the pattern 2 columns per rating up to 15 raters; section 6
// up to 10, and its heading has 20 dashes up to 20 raters, then 30.
TEST(Report, PatternColumnsFollowTheNumberOfRaters) {
  // The numbers of raters lie on both sides of each limit: 10 and 11, 15 and 16, 20 and 21.
  const struct {
    int n;
    bool wide4, wide6;
    int dashes6;
  } cases[] = {{10, false, false, 20}, {11, false, true, 20}, {15, false, true, 20},
               {16, true, true, 20},   {20, true, true, 20},  {21, true, true, 30}};
  for (const auto& c : cases) {
    auto st = many_raters(c.n);
    const Lines lines = report_lines(*st);
    const auto cells = std::find(lines.begin(), lines.end(), "4. OBSERVED/EXPECTED FREQUENCIES") + 5;
    // The first 44 columns hold the cell number, its frequencies and the gap before the ratings.
    // FREQ and EXPFRQ keep the 40 and 34 of two_raters.
    EXPECT_EQ(cells->substr(0, 44), "      1           40.          34.00        ") << c.n;
    EXPECT_EQ(cells->substr(44), alternating(c.n, c.wide4 ? "" : " ")) << c.n;

    const auto heading = std::find(lines.begin(), lines.end(), "6.  CLASSIFICATION/SCORING ");
    EXPECT_EQ(heading[5], "    ----    ---------    --------    ------     -------    " + std::string(c.dashes6, '-'))
        << c.n;
    // The columns before the dashes number 59, so the ratings start right below them. Ten raters
    // at 2 columns and twenty at 1 both fill 20 dashes; the twenty-first needs the longer heading.
    EXPECT_EQ(heading[6].substr(59), alternating(c.n, c.wide6 ? "" : " ")) << c.n;
  }
}

}  // namespace
}  // namespace vorn
