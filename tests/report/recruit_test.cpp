#include "report/recruit.h"

#include <gtest/gtest.h>

#include "two_raters.h"

namespace vorn {
namespace {

using testing::lines_of;
using testing::two_raters;

// Patterns 11 and 22 point to their class with posterior 0.5 * 0.64 / 0.34;
// 12 and 21 are ties at 0.5 and go to the lower class.
TEST(Classify, TwoRatersByHand) {
  auto st = two_raters();
  st->CPROB[1] = st->CPROB[2] = 0.25;  // renormalised to 0.5 before use
  const Classification cl = classify(*st);
  EXPECT_EQ(st->CPROB[1], 0.5);
  EXPECT_EQ(st->CPROB[2], 0.5);

  const double agree = 0.32 / 0.34;
  const struct {
    int32_t a;
    double pmax, score;
  } expected[] = {{0, 0, 0}, {1, agree, 1 - 2 * agree}, {1, 0.5, 0}, {1, 0.5, 0}, {2, agree, 2 * agree - 1}};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(cl.cell[i].a, expected[i].a) << "cell " << i;
    EXPECT_NEAR(cl.cell[i].pmax, expected[i].pmax, 1e-15) << "cell " << i;
    EXPECT_NEAR(cl.cell[i].score, expected[i].score, 1e-15) << "cell " << i;
  }
  EXPECT_NEAR(cl.PCC, 0.8 * agree + 0.1, 1e-15);
  EXPECT_NEAR(cl.A[1], 0.6, 1e-15);
  EXPECT_NEAR(cl.A[2], 0.4, 1e-15);
  EXPECT_NEAR(cl.J[1][1], 0.4 * agree + 0.1, 1e-15);
  EXPECT_NEAR(cl.J[2][1], 0.4 * (1 - agree) + 0.1, 1e-15);
  EXPECT_NEAR(cl.J[1][2], 0.4 * (1 - agree), 1e-15);
  EXPECT_NEAR(cl.J[2][2], 0.4 * agree, 1e-15);
}

// A model with 3 raters, 3 classes and 3 categories whose expected
// frequencies are those the objective function would store, so that every
// pattern's posterior probabilities sum to 1.
std::unique_ptr<RunState> three_raters() {
  auto st = std::make_unique<RunState>();
  st->NITEM = st->NCLASS = st->NCAT = 3;
  const double cloc[] = {0, -1.5, 0.2, 1.9};
  const double cprob[] = {0, 0.3, 0.5, 0.2};
  for (int c = 1; c <= 3; ++c) {
    st->CLOC[c] = cloc[c];
    st->CPROB[c] = cprob[c];
    // Each class favours its own category, by a margin that differs between raters.
    for (int i = 1; i <= 3; ++i) {
      const double w[] = {0, 1.0 + ((c == 1) ? 3 * i : 0), 1.0 + ((c == 2) ? 2 + i : 0), 1.0 + ((c == 3) ? 4 : i)};
      for (int j = 1; j <= 3; ++j) st->PCOND[i][c][j] = w[j] / (w[1] + w[2] + w[3]);
    }
  }
  st->NCELL = 27;
  for (int p = 1; p <= 27; ++p) {
    st->PATT[p][1] = 1 + (p - 1) / 9;
    st->PATT[p][2] = 1 + (p - 1) / 3 % 3;
    st->PATT[p][3] = 1 + (p - 1) % 3;
    st->FREQ[p] = (p * 7) % 5;
    st->TOTFRQ += st->FREQ[p];
  }
  for (int p = 1; p <= 27; ++p) {
    double s = 0;
    for (int c = 1; c <= 3; ++c) {
      double q = st->CPROB[c];
      for (int i = 1; i <= 3; ++i) q *= st->PCOND[i][c][st->PATT[p][i]];
      s += q;
    }
    st->EXPFRQ[p] = s * st->TOTFRQ;
  }
  return st;
}

TEST(Classify, JointTableAgreesWithTheSummaries) {
  auto st = three_raters();
  const Classification cl = classify(*st);
  double diagonal = 0, all = 0, assigned = 0;
  for (int a = 1; a <= 3; ++a) {
    double column = 0;
    for (int c = 1; c <= 3; ++c) column += cl.J[c][a];
    EXPECT_NEAR(column, cl.A[a], 1e-14) << "column " << a;
    diagonal += cl.J[a][a];
    all += column;
    assigned += cl.A[a];
  }
  EXPECT_NEAR(diagonal, cl.PCC, 1e-14);
  EXPECT_NEAR(all, 1, 1e-14);
  EXPECT_NEAR(assigned, 1, 1e-14);
  for (int c = 1; c <= 3; ++c) EXPECT_GT(cl.A[c], 0) << "every class receives cases";
}

TEST(Classify, SingleClassTakesEveryPattern) {
  auto st = three_raters();
  st->NCLASS = 1;
  st->CPROB[1] = 3;  // any weight renormalises to 1
  for (int p = 1; p <= st->NCELL; ++p) {
    double q = 1;
    for (int i = 1; i <= 3; ++i) q *= st->PCOND[i][1][st->PATT[p][i]];
    st->EXPFRQ[p] = q * st->TOTFRQ;
  }
  const Classification cl = classify(*st);
  EXPECT_EQ(st->CPROB[1], 1);
  for (int p = 1; p <= st->NCELL; ++p) {
    EXPECT_EQ(cl.cell[p].a, 1);
    EXPECT_NEAR(cl.cell[p].pmax, 1, 1e-15);
    EXPECT_NEAR(cl.cell[p].score, st->CLOC[1], 1e-15);
  }
  EXPECT_NEAR(cl.PCC, 1, 1e-15);
  EXPECT_NEAR(cl.A[1], 1, 1e-15);
  EXPECT_NEAR(cl.J[1][1], 1, 1e-15);
}

// With the rating probability of category 2 at 0 in every class, a pattern
// holding it has no class above 0: class 0, probability 0, and it counts
// nowhere; one listed with frequency 0 (expected frequency at the floor)
// counts nowhere either.
TEST(Classify, PatternsThatAddNothingToTheSummaries) {
  auto st = two_raters();
  const Classification before = classify(*st);

  st->NCELL = 6;
  st->PATT[5][1] = 1;
  st->PATT[5][2] = 3;  // a category no class can give
  st->NCAT = 3;
  st->FREQ[5] = 0;
  st->EXPFRQ[5] = 1e-10;
  st->PATT[6][1] = 2;
  st->PATT[6][2] = 1;
  st->FREQ[6] = 0;
  st->EXPFRQ[6] = 1e-10;
  const Classification after = classify(*st);

  EXPECT_EQ(after.cell[5].a, 0);
  EXPECT_EQ(after.cell[5].pmax, 0);
  EXPECT_EQ(after.cell[6].a, 1);
  EXPECT_GT(after.cell[6].pmax, 1) << "against the floor the posterior exceeds 1";
  EXPECT_EQ(after.PCC, before.PCC);
  for (int a = 1; a <= 2; ++a) {
    EXPECT_EQ(after.A[a], before.A[a]);
    for (int c = 1; c <= 2; ++c) EXPECT_EQ(after.J[c][a], before.J[c][a]);
  }

  RECRUIT(*st);
  EXPECT_EQ(lines_of(st->io.output.bytes())[4], "       5          0.         0       0.0000      0.0000     1 3");
}

TEST(Recruit, NineClassesLabelEveryColumnOfTheJointTable) {
  auto st = std::make_unique<RunState>();
  st->io.output = RecordFile("OUTPUT", 2);
  st->NITEM = 1;
  st->NCLASS = st->NCAT = 9;
  for (int c = 1; c <= 9; ++c) st->CPROB[c] = 1.0 / 9;
  testing::set_conditional(*st, 1, 0);
  st->NCELL = 1;
  st->PATT[1][1] = 9;
  st->FREQ[1] = 4;
  st->TOTFRQ = 4;
  st->EXPFRQ[1] = 4.0 / 9;
  RECRUIT(*st);
  const auto lines = lines_of(st->io.output.bytes());
  const std::vector<std::string> tail(lines.end() - 11, lines.end());
  const std::string none = "  0.0000";
  EXPECT_EQ(tail[0], "  Class       1       2       3       4       5       6       7       8       9");
  EXPECT_EQ(tail[1], "  ------   --------------------------------------------------------------");
  EXPECT_EQ(tail[2], "    1      " + std::string("0.0000") + none + none + none + none + none + none + none + none);
  EXPECT_EQ(tail[10], "    9      " + std::string("0.0000") + none + none + none + none + none + none + none + "  1.0000");
}

}  // namespace
}  // namespace vorn
