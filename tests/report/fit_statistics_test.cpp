#include "report/fit_statistics.h"

#include <gtest/gtest.h>

#include "two_raters.h"

namespace vorn {
namespace {

using testing::two_raters;

// Worked by hand: L = 80 ln 0.34 + 20 ln 0.16, XSQ = 2 * 36/34 + 2 * 36/16.
TEST(FitStatistics, TwoRatersByHand) {
  auto st = two_raters();
  const FitStatistics fs = fit_statistics(*st);
  EXPECT_NEAR(st->XSQ, 6.617647058823529, 1e-13);
  EXPECT_NEAR(fs.lnl, -122.95640218472059, 1e-12);
  EXPECT_NEAR(fs.aic, 4 + 2 * 122.95640218472059, 1e-12);            // 2 NEST - 2 L
  EXPECT_NEAR(fs.schwarz, 2 * 4.605170185988091 + 2 * 122.95640218472059, 1e-12);  // NEST ln 100 - 2 L
  EXPECT_EQ(fs.df, 1);
}

TEST(FitStatistics, NoParametersLeavesBothCriteriaAtMinusTwiceTheLikelihood) {
  auto st = two_raters();
  st->NEST = 0;
  const FitStatistics fs = fit_statistics(*st);
  EXPECT_EQ(fs.aic, -2 * fs.lnl);
  EXPECT_EQ(fs.schwarz, -2 * fs.lnl);
  EXPECT_EQ(fs.df, 3);
}

// A stored cell observed 0 times adds nothing to L and its own expected
// frequency to the Pearson chi-square: (0 - 16)^2 / 16 = 16.
TEST(FitStatistics, UnobservedStoredCellAddsItsExpectedFrequency) {
  auto st = two_raters();
  st->FREQ[2] = 0;
  st->FREQ[3] = 20;
  const FitStatistics fs = fit_statistics(*st);
  EXPECT_NEAR(st->XSQ, 36.0 / 34 + 16 + 1 + 36.0 / 34, 1e-13);
  EXPECT_NEAR(fs.lnl, -122.95640218472059, 1e-12);
}

// A pattern list of the two agreeing patterns: the 32 cases the model expects
// in the unlisted patterns 12 and 21 enter the chi-square through the
// completion TOTFRQ - S, and the degrees of freedom still count all 4 patterns.
TEST(FitStatistics, PatternListIsCompletedOverUnlistedPatterns) {
  auto st = two_raters();
  st->KDATA = 1;
  st->NCELL = 2;
  st->FREQ[1] = 50;
  st->FREQ[2] = 50;
  st->EXPFRQ[2] = 34;
  st->PATT[2][1] = 2;
  st->PATT[2][2] = 2;
  const FitStatistics fs = fit_statistics(*st);
  EXPECT_NEAR(st->XSQ, 2 * 256.0 / 34 + 32, 1e-12);
  EXPECT_EQ(fs.df, 1);
}

TEST(FitStatistics, PerfectFitHasNoPearsonChiSquare) {
  auto st = two_raters();
  for (int p = 1; p <= 4; ++p) st->EXPFRQ[p] = st->FREQ[p];
  const FitStatistics fs = fit_statistics(*st);
  EXPECT_EQ(st->XSQ, 0);
  EXPECT_NEAR(fs.lnl, -119.3549604098133, 1e-12);  // sum of F ln(F / 100)
}

struct DfCase {
  const char* edge;
  int32_t ncat, nitem, nest, df;
};

// NCAT^NITEM is the count of possible patterns whatever the data form.
TEST(FitStatistics, DegreesOfFreedomCountEveryPossiblePattern) {
  const DfCase cases[] = {
      {"3 categories, 2 items", 3, 2, 5, 3},
      {"one item", 4, 1, 1, 2},
      {"carcinoma dichotomised", 2, 7, 18, 109},
      {"carcinoma, 5 categories", 5, 7, 41, 78083},
      {"as many parameters as free cells", 2, 2, 3, 0},
      {"more parameters than cells", 2, 2, 8, -5},
      {"2^30", 2, 30, 10, 1073741813},
      {"3^19", 3, 19, 0, 1162261466},
      {"9^9", 9, 9, 70, 387420418},
      {"wraps as 32-bit integers do", 2, 31, 0, 2147483647},
  };
  for (const DfCase& c : cases) {
    auto st = two_raters();
    st->NCAT = c.ncat;
    st->NITEM = c.nitem;
    st->NEST = c.nest;
    EXPECT_EQ(fit_statistics(*st).df, c.df) << c.edge;
  }
}

}  // namespace
}  // namespace vorn
