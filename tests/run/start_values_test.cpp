#include "run/start_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "records/run_error.h"

namespace vorn {
namespace {

// A design of 2 classes and NPARM = 5 (2 locations, 2 class weights, one
// more parameter) whose START lives in memory.
struct StartFile : ::testing::Test {
  MemoryFiles files;
  std::unique_ptr<RunState> st = std::make_unique<RunState>();

  void SetUp() override {
    st->io.store = &files;
    st->NCLASS = 2;
    st->NPARM = 5;
  }
  void set(std::vector<double> values) {
    for (size_t k = 0; k < values.size(); ++k) st->PARM[k + 1] = values[k];
  }
  std::vector<double> parm() const { return std::vector<double>(st->PARM + 1, st->PARM + 1 + st->NPARM); }
};

TEST_F(StartFile, SaveNormalisesTheWeightsAndWritesOneFieldPerLine) {
  set({-1.5, 0.5, 1.0, 3.0, 1.0 / 3});
  STARTV(*st, 1);
  EXPECT_EQ(parm(), (std::vector<double>{-1.5, 0.5, 0.25, 0.75, 1.0 / 3}));
  EXPECT_EQ(files.files["START"],
            "  -1.50000000000000000\r\n"
            "   0.50000000000000000\r\n"
            "   0.25000000000000000\r\n"
            "   0.75000000000000000\r\n"
            "   0.33333333333333330\r\n");
}

// A later run of the same design continues from the saved vector, to the 16
// significant digits that the file holds.
TEST_F(StartFile, LoadReadsBackWhatASaveWrote) {
  set({-2.0525, 1.497, 0.3, 0.7, -0.0412345678901234});
  const std::vector<double> saved = parm();
  STARTV(*st, 1);
  auto later = std::make_unique<RunState>();
  later->io.store = &files;
  later->NCLASS = 2;
  later->NPARM = 5;
  STARTV(*later, 0);
  for (int K = 1; K <= 5; ++K) {
    const double v = saved[static_cast<size_t>(K - 1)];
    EXPECT_NEAR(later->PARM[K], v, 1e-15 * std::fabs(v)) << K;
  }
}

TEST_F(StartFile, LoadTakesTheFirstNumberOfEachLineAndNormalisesTheWeights) {
  files.files["START"] = "1.5 ignored\r\n\r\n-3\r\n  2.0,7\r\n6.0\r\n4E-1\r\n99\r\n";
  STARTV(*st, 7);  // any mode but 1 loads
  EXPECT_EQ(parm(), (std::vector<double>{1.5, -3, 0.25, 0.75, 0.4}));
}

TEST_F(StartFile, LoadOfAShortFileEndsTheRun) {
  files.files["START"] = "1\r\n1\r\n1\r\n";
  EXPECT_THROW(STARTV(*st, 0), RunError);
}

TEST_F(StartFile, LoadOfAMissingFileEndsTheRunAndLeavesItEmpty) {
  EXPECT_THROW(STARTV(*st, 0), RunError);
  EXPECT_EQ(files.files.at("START"), "");
}

// Weights that sum to 0 cannot be normalised: the run ends naming the line
// of the last weight.
TEST_F(StartFile, LoadRefusesWeightsThatSumToZero) {
  files.files["START"] = "0.5\r\n\r\n1.0\r\n-1.0\r\n\r\n1.0\r\n1\r\n";
  try {
    STARTV(*st, 0);
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.file(), "START");
    EXPECT_EQ(e.channel(), 3);
    EXPECT_EQ(e.record(), 6);
  }
}

// A value whose integer part leaves no room for 17 decimals keeps its 22
// columns with fewer decimals, or the exponent form beyond 21 digits, so that
// a later load still reads it.
TEST_F(StartFile, WideValuesStayReadable) {
  const struct {
    double value;
    const char* line;
  } cases[] = {
      {9999.5, "9999.50000000000000000"},
      {-999.25, "-999.25000000000000000"},
      {10000, "10000.0000000000000000"},
      {12345.625, "12345.6250000000000000"},
      {-1000.5, "-1000.5000000000000000"},
      {-15000000.125, "-15000000.125000000000"},
      {9.99e20, "999000000000000000000."},
      {1e25, " 0.100000000000000E+26"},
      {-2.5e30, "-0.250000000000000E+31"},
  };
  for (const auto& c : cases) {
    files.files.clear();
    set({c.value, 0, 1, 1, 0});
    STARTV(*st, 1);
    EXPECT_EQ(files.files["START"].substr(0, 24), std::string(c.line) + "\r\n");
    st->PARM[1] = 0;
    STARTV(*st, 0);
    EXPECT_EQ(st->PARM[1], c.value) << c.line;
  }
}

}  // namespace
}  // namespace vorn
