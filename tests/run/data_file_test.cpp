/*
 * Checks how DATAIN fills NCELL, PATT, FREQ and TOTFRQ from either form of data: a full table of
 * NCAT^NITEM frequencies (KDATA = 0) or a counted list of patterns, each with its frequency (KDATA
 * = 1). NCAT, NITEM and KDATA must be set before the call, which design does in place of a control
 * file. Refused data must end in a RunError, and the refusal table compares its file, channel,
 * line and complete message.
 */
#include "run/data_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "records/run_error.h"

namespace vorn {
namespace {

std::unique_ptr<RunState> design(int32_t NCAT, int32_t NITEM, int32_t KDATA, const std::string& data) {
  auto st = std::make_unique<RunState>();
  st->NCAT = NCAT;
  st->NITEM = NITEM;
  st->KDATA = KDATA;
  st->io.data = InputFile("DATA", 1, data);
  return st;
}

TEST(TruncatedPower, CountsPatterns) {
  struct Case {
    // Exponent 0 gives 1. The powers 9^9, 2^30 and 3^19 are the largest of their bases that a
    // signed 32-bit integer holds; 3^20 would be 3486784401.
    int32_t base, exponent, power;
  } cases[] = {{2, 3, 8}, {3, 0, 1}, {9, 9, 387420489}, {2, 30, 1073741824}, {3, 19, 1162261467}};
  for (const auto& c : cases) EXPECT_EQ(truncated_power(c.base, c.exponent), c.power) << c.base << "^" << c.exponent;
}

// One read statement: the arrangement over lines does not matter, surplus
// values are ignored, and frequencies may be reals.
TEST(DataFile, FullTableInAnyArrangement) {
  // NCAT = 2 and NITEM = 3 call for 2^3 = 8 values; in the first text 99 and 100 come after the
  // eighth and must leave FREQ[9] at 0.
  for (const char* data : {"1 2 3\r\n4 5 6\r\n7 8.5 99 100\r\n",
                           "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8.5\r\n",
                           "1,2,3,4,5,6,7,8.5"}) {
    auto st = design(2, 3, 0, data);
    DATAIN(*st);
    EXPECT_EQ(st->NCELL, 8) << data;
    for (int p = 1; p <= 7; ++p) EXPECT_EQ(st->FREQ[p], p) << data;
    EXPECT_EQ(st->FREQ[8], 8.5) << data;
    EXPECT_EQ(st->FREQ[9], 0) << data;
    EXPECT_EQ(st->TOTFRQ, 36.5) << data;
    EXPECT_EQ(st->PATT[1][1], 0) << "the full table's patterns are INIT's";
  }
}

// A record may span lines; the rest of its last line is ignored; a pattern
// listed twice stays two cells.
TEST(DataFile, PatternListAsWritten) {
  // Each record needs three categories and a frequency. The second starts with 3 3 and finishes on
  // the next line with 1 2.5, giving the pattern 3, 3, 1 with frequency 2.5.
  auto st = design(3, 3, 1, "3 patterns\r\n1 2 3 5 ignored\r\n3 3\r\n1 2.5\r\n1 2 3 4\r\n");
  DATAIN(*st);
  EXPECT_EQ(st->NCELL, 3);
  const int32_t expected[4][4] = {{}, {0, 1, 2, 3}, {0, 3, 3, 1}, {0, 1, 2, 3}};
  for (int p = 1; p <= 3; ++p)
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(st->PATT[p][i], expected[p][i]) << p << "," << i;
  EXPECT_EQ(st->FREQ[1], 5);
  EXPECT_EQ(st->FREQ[2], 2.5);
  EXPECT_EQ(st->FREQ[3], 4);
  EXPECT_EQ(st->TOTFRQ, 11.5);
}

struct Refusal {
  const char* what;
  int32_t NCAT, NITEM, KDATA;
  const char* data;
  int line;          // the line the error names
  const char* says;  // the whole message
};

TEST(DataFile, RefusesDataBeyondTheCapacities) {
  const Refusal cases[] = {
      {"1001 patterns", 3, 2, 1, "1001\r\n1 1 1\r\n", 1,
       "DATA, line 1 (channel 1): the pattern count 1001 is above 1000"},
      {"category 0", 3, 2, 1, "2\r\n1 1 4\r\n0 2 1\r\n", 3,
       "DATA, line 3 (channel 1): pattern 2 gives item 1 the category 0, outside 1 to 3"},
      {"category above NCAT", 3, 2, 1, "2\r\n1 4 4\r\n", 2,
       "DATA, line 2 (channel 1): pattern 1 gives item 2 the category 4, outside 1 to 3"},
      {"categories run together", 3, 4, 1, "1\r\n1123 5\r\n1 1 1\r\n", 3,
       "DATA, line 3 (channel 1): pattern 1 gives item 1 the category 1123, outside 1 to 3"},
      {"negative listed frequency", 3, 2, 1, "2\r\n1 1 4\r\n2 2 -1\r\n", 3,
       "DATA, line 3 (channel 1): the frequency of pattern 2 is negative"},
      {"negative table frequency", 2, 2, 0, "3 1\r\n-1 2\r\n", 2,
       "DATA, line 2 (channel 1): the frequency of cell 3 is negative"},
      {"negative table frequency before the last line", 2, 2, 0, "3 -1\r\n1 2\r\n", 1,
       "DATA, line 1 (channel 1): the frequency of cell 2 is negative"},
      {"listed total 0", 3, 2, 1, "2\r\n1 1 0\r\n2 2 0\r\n", 3,
       "DATA, line 3 (channel 1): the frequencies sum to 0"},
      {"table total 0", 2, 1, 0, "0 0\r\n", 1,
       "DATA, line 1 (channel 1): the frequencies sum to 0"},
      {"no pattern", 3, 2, 1, "0\r\n", 1,
       "DATA, line 1 (channel 1): the frequencies sum to 0"},
      {"count with a point", 3, 2, 1, "2.0\r\n1 1 4\r\n2 2 1\r\n", 1,
       "DATA, line 1 (channel 1): \"2.0\" is not an integer"},
      {"category with an exponent", 3, 2, 1, "1\r\n1E0 1 4\r\n", 2,
       "DATA, line 2 (channel 1): \"1E0\" is not an integer"},
      {"value 12x", 3, 2, 1, "2\r\n1 1 4\r\n2 2 12x\r\n", 3,
       "DATA, line 3 (channel 1): \"12x\" is not a number"},
  };
  for (const auto& c : cases) {
    auto st = design(c.NCAT, c.NITEM, c.KDATA, c.data);
    try {
      DATAIN(*st);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const RunError& e) {
      EXPECT_EQ(e.file(), "DATA") << c.what;
      EXPECT_EQ(e.channel(), 1) << c.what;
      EXPECT_EQ(e.record(), c.line) << c.what << ": " << e.what();
      EXPECT_EQ(std::string(e.what()), c.says) << c.what;
    }
  }
}

// Even the pattern count is missing here, so DATAIN must throw rather than take the file as a list
// of 0 patterns.
TEST(DataFile, EmptyFileEndsAtTheFirstRead) {
  auto st = design(3, 2, 1, "");
  EXPECT_THROW(DATAIN(*st), RunError);
}

}  // namespace
}  // namespace vorn
