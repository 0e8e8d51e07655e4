#include "model/objective.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "model/ogive.h"
#include "model/parameters.h"
#include "support/model_design.h"

namespace vorn {
namespace {

using Design = ModelDesign;

std::string describe(const Design& d) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "classes %d, categories %d, items %d, KEQERR %d, KOGIVE %d, KTHRES %d",
                d.NCLASS, d.NCAT, d.NITEM, d.KEQERR, d.KOGIVE, d.KTHRES);
  return buf;
}

// A state holding the design, ordered start values that differ between
// classes, items and threshold sets, and no data yet.
std::unique_ptr<RunState> model(const Design& d) {
  auto st = state_with_design(d);
  st->MAXEV = 1000;
  st->io.console = Console(nullptr);

  int K = 0;
  for (int c = 1; c <= d.NCLASS; ++c) st->PARM[++K] = -1.2 + 2.4 * (c - 1) / std::max(1, d.NCLASS - 1);
  for (int c = 1; c <= d.NCLASS; ++c) st->PARM[++K] = 1.0 + 0.5 * c;
  for (int a = 1; a <= st->NALPHA; ++a) st->PARM[++K] = 0.8 + 0.15 * a;
  if (d.KTHRES == 1)
    for (int i = 1; i < d.NITEM; ++i) st->PARM[++K] = 0.1 * i - 0.2;
  for (int t = 1; t <= st->NTSET; ++t)
    for (int j = 2; j <= d.NCAT; ++j) st->PARM[++K] = -1.5 + 3.0 * (j - 2) / std::max(1, d.NCAT - 2) + 0.07 * t;
  return st;
}

// The full table of all NCAT^NITEM patterns, the last item fastest, with
// uneven frequencies and a few empty cells.
void full_table(RunState& st) {
  st.KDATA = 0;
  st.NCELL = 1;
  for (int i = 1; i <= st.NITEM; ++i) st.NCELL *= st.NCAT;
  st.TOTFRQ = 0;
  for (int p = 1; p <= st.NCELL; ++p) {
    int rest = p - 1;
    for (int i = st.NITEM; i >= 1; --i) {
      st.PATT[p][i] = 1 + rest % st.NCAT;
      rest /= st.NCAT;
    }
    st.FREQ[p] = (p * 7) % 5;
    st.TOTFRQ += st.FREQ[p];
  }
}

void pattern_list(RunState& st, const std::vector<std::vector<int32_t>>& patterns, const std::vector<double>& freq) {
  st.KDATA = 1;
  st.NCELL = static_cast<int32_t>(patterns.size());
  st.TOTFRQ = 0;
  for (int p = 1; p <= st.NCELL; ++p) {
    for (int i = 1; i <= st.NITEM; ++i) st.PATT[p][i] = patterns[p - 1][i - 1];
    st.FREQ[p] = freq[p - 1];
    st.TOTFRQ += st.FREQ[p];
  }
}

// Every design option, including switch values beyond the documented ones.
const Design kDesigns[] = {
    {3, 4, 3, 0, 0, 0}, {2, 3, 3, 1, 0, 0}, {2, 3, 3, 0, 1, 0}, {3, 3, 3, 0, 0, 1},
    {2, 4, 3, 1, 1, 1}, {2, 3, 3, 0, 0, 2}, {2, 2, 4, 1, 1, 2}, {1, 3, 2, 0, 0, 0},
    {2, 3, 3, 2, 2, -1},
};

TEST(Objective, RatingProbabilitiesCutTheNormalOgive) {
  auto st = model({1, 3, 1, 0, 0, 0});
  st->PARM[1] = 0.0;  // location
  st->PARM[3] = 1.0;  // alpha
  st->PARM[4] = -1.0;
  st->PARM[5] = 1.0;
  pattern_list(*st, {{1}, {2}, {3}}, {1, 2, 1});
  OBJFUN(*st);
  const double* P = st->PCOND[1][1];
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", P[1]);
  EXPECT_STREQ(buf, "0.158655266");
  EXPECT_NEAR(P[2], PHI1(1.0) - PHI1(-1.0), 1e-16);
  EXPECT_EQ(P[3], 1.0 - (P[1] + P[2]));
}

TEST(Objective, TwoCategoriesLeaveTheRestToTheSecond) {
  auto st = model({1, 2, 1, 0, 1, 0});
  st->PARM[1] = 0.0;
  st->PARM[3] = 1.0;
  st->PARM[4] = 1.0;
  pattern_list(*st, {{1}, {2}}, {3, 1});
  OBJFUN(*st);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", st->PCOND[1][1][1]);
  EXPECT_STREQ(buf, "0.845534741");
  EXPECT_EQ(st->PCOND[1][1][2], 1.0 - st->PCOND[1][1][1]);
}

// Nonzero KEQERR means one error for all items, nonzero KTHRES one threshold
// set, nonzero KOGIVE the logistic ogive, whatever the count rules said.
TEST(Objective, OptionSwitchesBeyondTheDocumentedValues) {
  auto eq = model({2, 3, 2, 2, 0, 2});  // two alphas counted, ALPHA(1) used
  eq->PARM[6] = 3.0;
  pattern_list(*eq, {{1, 1}}, {1});
  OBJFUN(*eq);
  for (int j = 1; j <= 3; ++j) EXPECT_EQ(eq->PCOND[2][1][j], eq->PCOND[1][1][j]) << j;

  auto sets = model({2, 3, 2, 1, 0, -1});  // two threshold sets counted, set 1 used
  pattern_list(*sets, {{1, 1}}, {1});
  OBJFUN(*sets);
  ASSERT_NE(sets->THRESH[2][2], sets->THRESH[1][2]);
  for (int j = 1; j <= 3; ++j) EXPECT_EQ(sets->PCOND[2][2][j], sets->PCOND[1][2][j]) << j;

  auto logit1 = model({2, 3, 2, 0, 1, 0});
  auto logit2 = model({2, 3, 2, 0, 2, 0});
  pattern_list(*logit1, {{1, 2}}, {1});
  pattern_list(*logit2, {{1, 2}}, {1});
  OBJFUN(*logit1);
  OBJFUN(*logit2);
  EXPECT_EQ(logit2->GSQ, logit1->GSQ);
}

// Under the simple bias model item i sees the common thresholds moved by its
// bias, as if it had its own shifted thresholds.
TEST(Objective, BiasShiftsTheCommonThresholds) {
  for (int32_t KOGIVE : {0, 1}) {
    auto bias = model({2, 4, 3, 0, KOGIVE, 1});
    pattern_list(*bias, {{1, 2, 3}}, {1});
    OBJFUN(*bias);

    auto own = model({2, 4, 3, 0, KOGIVE, 0});
    for (int i = 1; i <= 3; ++i)
      for (int j = 2; j <= 4; ++j) own->PARM[2 * 2 + 3 + (i - 1) * 3 + (j - 1)] = bias->THRESH[1][j] + bias->BIAS[i];
    pattern_list(*own, {{1, 2, 3}}, {1});
    OBJFUN(*own);
    for (int i = 1; i <= 3; ++i)
      for (int c = 1; c <= 2; ++c)
        for (int j = 1; j <= 4; ++j)
          EXPECT_NEAR(bias->PCOND[i][c][j], own->PCOND[i][c][j], 1e-15) << KOGIVE << i << c << j;
  }
}

TEST(Objective, ScalingAllClassWeightsChangesNothing) {
  for (const Design& d : kDesigns) {
    auto st = model(d);
    full_table(*st);
    OBJFUN(*st);
    const double before = st->GSQ;
    for (int c = 1; c <= d.NCLASS; ++c) st->PARM[d.NCLASS + c] *= 7.3;
    OBJFUN(*st);
    EXPECT_NEAR(st->GSQ, before, 1e-12 * before) << describe(d);
  }
}

TEST(Objective, ShiftingLocationsAndThresholdsTogetherChangesNothing) {
  for (const Design& d : kDesigns) {
    auto st = model(d);
    full_table(*st);
    OBJFUN(*st);
    const double before = st->GSQ;
    const int first_threshold = st->NPARM - st->NTSET * (d.NCAT - 1);
    for (int c = 1; c <= d.NCLASS; ++c) st->PARM[c] += 0.6;
    for (int K = first_threshold + 1; K <= st->NPARM; ++K) st->PARM[K] += 0.6;
    OBJFUN(*st);
    EXPECT_NEAR(st->GSQ, before, 1e-11 * before) << describe(d);
  }
}

// Every item rates 1 or 2 with probability 1/2 exactly; a table of equal
// frequencies is then reproduced exactly.
TEST(Objective, PerfectFitGivesZero) {
  for (int32_t KOGIVE : {0, 1}) {
    auto st = model({2, 2, 3, 1, KOGIVE, 2});
    st->PARM[1] = st->PARM[2] = 0.25;
    st->PARM[6] = 0.25;  // the common threshold at both locations
    full_table(*st);
    for (int p = 1; p <= st->NCELL; ++p) st->FREQ[p] = 2;
    st->TOTFRQ = 16;
    OBJFUN(*st);
    if (KOGIVE == 0) {
      // PHI1(0) is not exactly 1/2, so the fit is perfect only to rounding.
      EXPECT_NEAR(st->GSQ, 0.0, 1e-12);
    } else {
      EXPECT_EQ(st->GSQ, 0.0);
      EXPECT_EQ(st->io.console.bytes(), "\r\n    1           0.00000000");
    }
  }
}

TEST(Objective, UnobservedListedCellsKeepTheFloor) {
  auto st = model({2, 3, 2, 0, 0, 0});
  pattern_list(*st, {{1, 1}, {2, 3}, {3, 3}}, {4, 0, 6});
  OBJFUN(*st);
  EXPECT_EQ(st->EXPFRQ[2], 1e-10);
  const double with_empty = st->GSQ;

  st->PARM[1] += 0.3;
  OBJFUN(*st);
  EXPECT_EQ(st->EXPFRQ[2], 1e-10) << "skipped, not recomputed";

  auto without = model({2, 3, 2, 0, 0, 0});
  pattern_list(*without, {{1, 1}, {3, 3}}, {4, 6});
  OBJFUN(*without);
  EXPECT_EQ(without->GSQ, with_empty);
}

TEST(Objective, UnobservedFullTableCellsAreRecomputed) {
  auto st = model({2, 3, 2, 0, 0, 0});
  full_table(*st);
  ASSERT_EQ(st->FREQ[5], 0);
  OBJFUN(*st);
  const double first = st->EXPFRQ[5];
  EXPECT_GT(first, 1e-10);
  st->PARM[1] += 0.3;
  OBJFUN(*st);
  EXPECT_NE(st->EXPFRQ[5], first);
}

// Thresholds out of order give a negative middle probability; the floor keeps
// the chi-square defined.
TEST(Objective, DisorderedThresholdsAreFloored) {
  auto st = model({1, 3, 1, 0, 0, 0});
  st->PARM[4] = 1.0;
  st->PARM[5] = -1.0;
  pattern_list(*st, {{1}, {2}, {3}}, {3, 2, 5});
  OBJFUN(*st);
  EXPECT_LT(st->PCOND[1][1][2], 0.0);
  EXPECT_EQ(st->EXPFRQ[2], 1e-10);
  EXPECT_TRUE(std::isfinite(st->GSQ));
}

TEST(Objective, LogisticOverflowGivesCertainRatings) {
  auto st = model({2, 3, 1, 0, 1, 0});
  st->PARM[5] = 1e6;  // category 1 certain in both classes
  st->PARM[6] = 2e6;
  pattern_list(*st, {{1}, {2}}, {5, 1});
  OBJFUN(*st);
  for (int c = 1; c <= 2; ++c) {
    EXPECT_EQ(st->PCOND[1][c][1], 1.0);
    EXPECT_EQ(st->PCOND[1][c][2], 0.0);
    EXPECT_EQ(st->PCOND[1][c][3], 0.0);
  }
  EXPECT_EQ(st->EXPFRQ[1], 6.0);
  EXPECT_EQ(st->EXPFRQ[2], 1e-10);
  EXPECT_TRUE(std::isfinite(st->GSQ));

  st->PARM[5] = -2e6;  // category 3 certain
  st->PARM[6] = -1e6;
  OBJFUN(*st);
  EXPECT_EQ(st->PCOND[1][1][3], 1.0);
  EXPECT_EQ(st->NEVAL, 2);
}

TEST(Objective, EvaluationLimitEndsAfterTheProgressLine) {
  for (int32_t MAXEV : {1, 0, -5}) {
    auto st = model({1, 2, 3, 1, 1, 2});
    st->PARM[1] = st->PARM[4] = 0.0;
    full_table(*st);
    for (int p = 1; p <= st->NCELL; ++p) st->FREQ[p] = 2;
    st->TOTFRQ = 16;
    st->MAXEV = MAXEV;
    EXPECT_THROW(OBJFUN(*st), EvaluationLimitReached) << MAXEV;
    EXPECT_EQ(st->NEVAL, 1);
    EXPECT_EQ(st->io.console.bytes(), "\r\n    1           0.00000000\r\n\r\nConvergence not reached") << MAXEV;
  }
}

TEST(Objective, EvaluationLimitCountsEveryCall) {
  auto st = model({2, 3, 2, 0, 0, 0});
  full_table(*st);
  st->MAXEV = 3;
  OBJFUN(*st);
  OBJFUN(*st);
  EXPECT_EQ(st->io.console.lines(), 2);
  EXPECT_THROW(OBJFUN(*st), EvaluationLimitReached);
  EXPECT_EQ(st->NEVAL, 3);
  EXPECT_EQ(st->FVAL, st->GSQ);
}

}  // namespace
}  // namespace vorn
