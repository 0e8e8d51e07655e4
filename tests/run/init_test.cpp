/*
 * Tests INIT on designs built in memory and on the input files of four end-to-end cases. With
 * KDATA 0 it must fill PATT with every combination of categories, with KDATA 1 it must leave the
 * list that is already there. It also has to derive the parameter count and reset the search
 * controls. Arrays are read from index 1. The last test needs the full order of a run, control
 * file, data, INIT and then OBJFUN, because each call works on the state left by the one before.
 */
#include "run/init.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "model/objective.h"
#include "run/control_file.h"
#include "run/data_file.h"

namespace vorn {
namespace {

std::unique_ptr<RunState> full_table_design(int32_t NCAT, int32_t NITEM) {
  auto st = std::make_unique<RunState>();
  st->NCLASS = 2;
  st->NCAT = NCAT;
  st->NITEM = NITEM;
  st->NALPHA = NITEM;
  st->NTSET = NITEM;
  st->KDATA = 0;
  return st;
}

// Writes cells 1 to `cells` as digits separated by single spaces, so for one-digit categories cell
// k starts at character (k - 1)·(NITEM + 1).
std::string patterns(const RunState& st, int cells) {
  std::string s;
  for (int k = 1; k <= cells; ++k) {
    if (k > 1) s += ' ';
    for (int j = 1; j <= st.NITEM; ++j) s += std::to_string(st.PATT[k][j]);
  }
  return s;
}

// Item 1 varies slowest, the last item fastest: the order of the data file.
TEST(Init, FullTableCellOrder) {
  struct Case {
    int32_t NCAT, NITEM;
    const char* cells;
  } cases[] = {
      {3, 2, "11 12 13 21 22 23 31 32 33"},
      {2, 3, "111 112 121 122 211 212 221 222"},
      {4, 1, "1 2 3 4"},
  };
  for (const auto& c : cases) {
    auto st = full_table_design(c.NCAT, c.NITEM);
    INIT(*st, 0);
    const int cells = truncated_power(c.NCAT, c.NITEM);
    EXPECT_EQ(patterns(*st, cells), c.cells);
    EXPECT_EQ(st->PATT[cells + 1][1], 0) << "nothing beyond the table";
  }
}

TEST(Init, FullTableAtTheCellLimit) {
  auto st = full_table_design(3, 6);
  INIT(*st, 0);
  // 3^6 = 729 cells. Cell k holds the base-3 digits of k - 1, each raised by one: cell 4 has 3 =
  // 10 in base 3, so item 5 is 2, and cell 244 has 243 = 3^5, so item 1 is 2.
  EXPECT_EQ(patterns(*st, 1), "111111");
  EXPECT_EQ(st->PATT[2][6], 2);
  EXPECT_EQ(st->PATT[4][5], 2);
  EXPECT_EQ(st->PATT[244][1], 2);
  EXPECT_EQ(patterns(*st, 729).substr(729 * 7 - 7), "333333");
}

TEST(Init, PatternListStaysAsRead) {
  auto st = full_table_design(3, 2);
  st->KDATA = 1;
  st->NCELL = 2;
  st->PATT[1][1] = 3;
  st->PATT[1][2] = 1;
  st->PATT[2][1] = 2;
  st->PATT[2][2] = 2;
  INIT(*st, 0);
  // The third, unset row must stay 00, which shows that no table was written over or after the two
  // cells.
  EXPECT_EQ(patterns(*st, 3), "31 22 00");
}

TEST(Init, CountsAndResetsTheSearchControls) {
  auto st = full_table_design(3, 2);  // NPARM = 4 + 2*2 + 2 = 10
  // The marker values cover all MAXPARM entries, so that both a missed reset and a write beyond
  // NPARM show up below.
  for (int K = 1; K <= MAXPARM; ++K) {
    st->PARHI[K] = st->PARLO[K] = st->STEPMN[K] = st->STEPIN[K] = 7;
    st->KFIX[K] = 1;
  }
  st->PARM[1] = 1.0;
  st->PARM[2] = -2.0;
  st->PARM[3] = 0.0;
  st->PARM[4] = 0.3;
  INIT(*st, 12);
  EXPECT_EQ(st->NPARM, 10);
  // 10 parameters less the 12 passed to INIT; the difference is not cut off at 0.
  EXPECT_EQ(st->NEST, -2);
  EXPECT_EQ(st->KTRACE, 0);
  EXPECT_EQ(st->MATRIX, 105);
  for (int K = 1; K <= 10; ++K) {
    EXPECT_EQ(st->PARHI[K], 0) << K;
    EXPECT_EQ(st->PARLO[K], 0) << K;
    EXPECT_EQ(st->STEPMN[K], 0) << K;
    EXPECT_EQ(st->KFIX[K], 0) << K;
  }
  // The step factor is the single-precision 0.01, not 0.01 itself.
  EXPECT_EQ(st->STEPIN[1], 0.009999999776482582);
  // The step keeps the sign of its start value, here -2 times the factor, and a start value of 0
  // gives a step of 0.
  EXPECT_EQ(st->STEPIN[2], -0.019999999552965164);
  EXPECT_EQ(st->STEPIN[3], 0.0);
  EXPECT_EQ(st->STEPIN[4], 0.0029999999329447747);
  EXPECT_EQ(st->STEPIN[5], 0.0);
  EXPECT_EQ(st->STEPIN[11], 7) << "entries beyond NPARM are left alone";
  EXPECT_EQ(st->KFIX[11], 1);
}

// Binary mode keeps the line ends as stored. A file that cannot be opened gives an empty string,
// not an error.
std::string file_bytes(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The first evaluation of each reference run is made at its start values,
// before the search moves anything, so its progress line is fixed to the last
// printed digit.
TEST(Init, FirstEvaluationOfTheReferenceRuns) {
  // The reference runs' own files, as the end-to-end cases hold them.
  const std::filesystem::path data = std::filesystem::path(__FILE__).parent_path().parent_path() / "e2e";
  const std::pair<const char*, const char*> cases[] = {
      {"carc3_kt0", "    1         574.25482562"},
      {"carc2cat_full", "    1         115.20656993"},
      {"carc2_kt2_logit", "    1         927.89264871"},
      {"bfi3_c2_eq_kt2", "    1        2157.94435582"},
  };
  for (const auto& [name, line] : cases) {
    auto st = std::make_unique<RunState>();
    st->io.input = InputFile("INPUT", 5, file_bytes(data / name / "INPUT"));
    st->io.data = InputFile("DATA", 1, file_bytes(data / name / "DATA"));
    st->io.console = Console(nullptr);
    read_control_file(*st);
    DATAIN(*st);
    INIT(*st, st->NFIX);
    ASSERT_GT(st->MAXEV, 1) << name;
    OBJFUN(*st);
    // Comparing all the bytes also shows that reading and INIT wrote nothing to the console; the
    // line end comes before the line, not after it.
    EXPECT_EQ(st->io.console.bytes(), std::string("\r\n") + line) << name;
  }
}

}  // namespace
}  // namespace vorn
