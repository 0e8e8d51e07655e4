/*
 * Checks how read_control_file turns the text of a control file into the fields of a RunState, and
 * how it refuses bad input. The tests share one path: control_lines builds a valid file as a
 * vector, a test edits single entries, and read joins them and runs the reader. Element n - 1 of
 * the vector holds line n of the file, so an inserted entry would shift the meaning of those after
 * it. The refusal table compares complete messages, so a change of wording in the reader must be
 * repeated here.
 */
#include "run/control_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "records/run_error.h"

namespace vorn {
namespace {

// Right-aligns a number in the four columns of an (I4) field: 2 becomes three blanks and a 2. The
// width is a minimum, so a longer number would spill into column 5, which the reader ignores.
std::string i4(int32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%4d", v);
  return buf;
}

// A control file for 2 classes, 3 categories, 4 items, a pattern list, equal
// error and the simple bias model: NPARM = 2 + 2 + 1 + 3 + 2 = 10 start
// values on lines 24 to 33, and a line 34 that must never be read.
std::vector<std::string> control_lines() {
  std::vector<std::string> lines = {
      "Rater agreement test",
      "200 evaluations at most",
      i4(0), i4(2), i4(3), i4(4), i4(1), i4(1), i4(0), i4(1), i4(1), i4(0), i4(1),
  };
  for (int k = 1; k <= 10; ++k) lines.push_back(i4(k == 1 ? 3 : 0));
  // The third and fourth values are class weights 1 and 3, which the reader scales to sum to 1,
  // giving 0.25 and 0.75. The 150 has no decimal point, so it reads with two implied decimals as
  // 1.5.
  for (const char* v : {"     -1.00", "      1.00", "       1.0", "       3.0", "      1.20",
                        "      0.10", "     -0.20", "       150", "     -0.50", "      0.50"})
    lines.push_back(v);
  lines.push_back("not a number");
  return lines;
}

std::string text_of(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

// A RunError from the reader passes through to the caller, which the refusal test depends on. The
// name INPUT and channel 5 reappear in its messages.
std::unique_ptr<RunState> read(const std::vector<std::string>& lines) {
  auto st = std::make_unique<RunState>();
  st->io.input = InputFile("INPUT", 5, text_of(lines));
  read_control_file(*st);
  return st;
}

std::string title_of(const RunState& st) {
  std::string s;
  // Cells count from 1 and each gives only its first 4 characters; the blanks that fill up a cell
  // are not title text.
  for (int k = 1; k <= TITLECELLS; ++k) s.append(st.TITLE[k].c, 4);
  return s;
}

TEST(ControlFile, ReadsEveryLineInOrder) {
  auto st = read(control_lines());
  EXPECT_EQ(title_of(*st), "Rater agreement test" + std::string(52, ' '));
  EXPECT_EQ(std::string(st->TITLE[1].c, 8), "Rate    ");
  EXPECT_EQ(st->MAXEV, 200);
  EXPECT_EQ(st->KSTART, 0);
  EXPECT_EQ(st->NCLASS, 2);
  EXPECT_EQ(st->NCAT, 3);
  EXPECT_EQ(st->NITEM, 4);
  EXPECT_EQ(st->KDATA, 1);
  EXPECT_EQ(st->KEQERR, 1);
  EXPECT_EQ(st->KOGIVE, 0);
  EXPECT_EQ(st->KTHRES, 1);
  EXPECT_EQ(st->KPRFRQ, 1);
  EXPECT_EQ(st->KPRCND, 0);
  EXPECT_EQ(st->KPRCLS, 1);
  EXPECT_EQ(st->NALPHA, 1);
  EXPECT_EQ(st->NTSET, 1);
  EXPECT_EQ(st->FIXLST[1], 3);
  EXPECT_EQ(st->NFIX, 1);

  const double expected[] = {0, -1.0, 1.0, 0.25, 0.75, 1.2, 0.1, -0.2, 1.5, -0.5, 0.5};
  for (int K = 1; K <= 10; ++K) EXPECT_EQ(st->PARM[K], expected[K]) << K;
  EXPECT_EQ(st->PARM[11], 0);
  EXPECT_EQ(st->io.input.record(), 33) << "nothing after the last start value is read";
}

TEST(ControlFile, TitleKeepsColumnsOneToSeventyTwo) {
  // These are 76 characters: columns 71 and 72 hold b and c, so defg must be dropped.
  const std::string longer = std::string(70, 'a') + "bcdefg";
  const std::pair<std::string, std::string> cases[] = {
      {longer, std::string(70, 'a') + "bc"},
      {"", std::string(72, ' ')},
      {"Short", "Short" + std::string(67, ' ')},
  };
  for (const auto& [line, title] : cases) {
    auto lines = control_lines();
    lines[0] = line;
    EXPECT_EQ(title_of(*read(lines)), title) << line;
  }
}

TEST(ControlFile, SwitchesAreReadFromColumnsOneToFour) {
  auto lines = control_lines();
  lines[10] = "    5";   // KPRFRQ: the digit stands in column 5
  lines[12] = "10001";   // KPRCLS: columns 1 to 4 hold 1000
  lines[11] = " 1 2";    // KPRCND: blanks inside the field are ignored
  auto st = read(lines);
  EXPECT_EQ(st->KPRFRQ, 0);
  EXPECT_EQ(st->KPRCND, 12);
  EXPECT_EQ(st->KPRCLS, 1000);
}

TEST(ControlFile, StartValuesFromTheStartFileEndTheReadAtLine23) {
  auto lines = control_lines();
  lines[2] = i4(1);
  lines.resize(23);
  auto st = read(lines);
  EXPECT_EQ(st->KSTART, 1);
  EXPECT_EQ(st->PARM[1], 0);
  EXPECT_EQ(st->io.input.record(), 23);
}

// The counts treat only KEQERR = 1 as one error and any KTHRES > 0 as one set.
TEST(ControlFile, CountsFollowTheSwitches) {
  struct Case {
    // The last two are the expected counts, where 4 is NITEM: one error or one threshold set per
    // item.
    int32_t KEQERR, KTHRES, NALPHA, NTSET;
  } cases[] = {
      {1, 0, 1, 4}, {0, 0, 4, 4}, {2, 0, 4, 4}, {-1, 0, 4, 4},
      {0, 1, 4, 1}, {0, 2, 4, 1}, {0, 3, 4, 1}, {0, -1, 4, 4},
  };
  for (const auto& c : cases) {
    auto lines = control_lines();
    // KEQERR and KTHRES change NPARM, so the ten start values of control_lines would not fit every
    // case.
    lines[2] = i4(1);  // no start values needed
    lines[7] = i4(c.KEQERR);
    lines[9] = i4(c.KTHRES);
    auto st = read(lines);
    EXPECT_EQ(st->NALPHA, c.NALPHA) << c.KEQERR << " " << c.KTHRES;
    EXPECT_EQ(st->NTSET, c.NTSET) << c.KEQERR << " " << c.KTHRES;
  }
}

// Repeated, negative and unused entries are accepted and counted.
TEST(ControlFile, FixedListCountsEveryNonzeroEntry) {
  auto lines = control_lines();
  const int32_t entries[10] = {3, 3, -2, 0, 65, 0, 70, 0, 0, 1};
  for (int k = 0; k < 10; ++k) lines[13 + k] = i4(entries[k]);
  auto st = read(lines);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(st->FIXLST[k + 1], entries[k]) << k + 1;
  EXPECT_EQ(st->NFIX, 6);
}

TEST(ControlFile, AnyEvaluationLimitIsAccepted) {
  for (const char* maxev : {"0", "-5", "   1", "2147483647"}) {
    auto lines = control_lines();
    lines[1] = maxev;
    EXPECT_NO_THROW(read(lines)) << maxev;
  }
}

struct Refusal {
  const char* what;
  std::vector<std::pair<int, std::string>> edits;  // line number, new content
  int line;                                         // the line the error names
  const char* says;                                 // the whole message
};

TEST(ControlFile, RefusesInputBeyondTheCapacities) {
  // An error names the line whose value completes the check. 3^20 = 3486784401 is too large as
  // soon as NITEM is known, but 2^10 = 1024 cells matter only once KDATA asks for a full table.
  // The 75 parameters are known after KTHRES: 2 * 9 for the classes, 19 errors and 19 * 2
  // thresholds.
  const Refusal cases[] = {
      {"no class", {{4, i4(0)}}, 4,
       "INPUT, line 4 (channel 5): NCLASS = 0 is outside 1 to 9"},
      {"ten classes", {{4, i4(10)}}, 4,
       "INPUT, line 4 (channel 5): NCLASS = 10 is outside 1 to 9"},
      {"one category", {{5, i4(1)}}, 5,
       "INPUT, line 5 (channel 5): NCAT = 1 is outside 2 to 9"},
      {"ten categories", {{5, i4(10)}}, 5,
       "INPUT, line 5 (channel 5): NCAT = 10 is outside 2 to 9"},
      {"no item", {{6, i4(0)}}, 6,
       "INPUT, line 6 (channel 5): NITEM = 0 is outside 1 to 30"},
      {"31 items", {{6, i4(31)}}, 6,
       "INPUT, line 6 (channel 5): NITEM = 31 is outside 1 to 30"},
      {"3^20 patterns", {{6, i4(20)}}, 6,
       "INPUT, line 6 (channel 5): NCAT^NITEM = 3^20 possible patterns are more than 2147483647"},
      {"full table 2^10", {{5, i4(2)}, {6, i4(10)}, {7, i4(0)}}, 7,
       "INPUT, line 7 (channel 5): the full table of 2^10 cells is larger than 1000 cells"},
      {"full table 3^7", {{6, i4(7)}, {7, i4(2)}}, 7,
       "INPUT, line 7 (channel 5): the full table of 3^7 cells is larger than 1000 cells"},
      {"75 parameters",
       {{4, i4(9)}, {6, i4(19)}, {8, i4(0)}, {10, i4(0)}},
       10,
       "INPUT, line 10 (channel 5): the model has 75 parameters, more than 70"},
      {"fixed parameter 71", {{16, i4(71)}}, 16,
       "INPUT, line 16 (channel 5): fixed parameter 71 is above 70"},
      {"class weights summing to 0", {{26, "      0.00"}, {27, "      0"}}, 27,
       "INPUT, line 27 (channel 5): the class weights sum to 0"},
      {"MAXEV with a point", {{2, "200.0"}}, 2,
       "INPUT, line 2 (channel 5): \"200.0\" is not an integer"},
      {"switch with a point", {{9, " 1.0"}}, 9,
       "INPUT, line 9 (channel 5): \"1.0\" is not an integer (field \" 1.0\")"},
  };
  for (const auto& c : cases) {
    auto lines = control_lines();
    for (const auto& [n, text] : c.edits) lines[n - 1] = text;
    try {
      read(lines);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const RunError& e) {
      EXPECT_EQ(e.file(), "INPUT") << c.what;
      EXPECT_EQ(e.channel(), 5) << c.what;
      EXPECT_EQ(e.record(), c.line) << c.what << ": " << e.what();
      EXPECT_EQ(std::string(e.what()), c.says) << c.what;
    }
  }
}

}  // namespace
}  // namespace vorn
