/*
 * Checks the curves that turn a distance into a probability: the normal ogive PHI1, the ERFCC
 * function and the logistic ogive. Approximated values are compared as nine-digit text, symmetry
 * within a tolerance, and the limits and the logistic centre exactly. The tests share no state.
 */
#include "model/ogive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace vorn {
namespace {

std::string nine_digits(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

struct OgiveCase {
  const char* name;
  double (*ogive)(double);
  double x;
  const char* expected;  // to 9 significant digits
};

// The approximation's own values, which differ from the exact functions in
// the eighth digit: ERFCC(0) is not 1 and PHI1(0) not 0.5.
TEST(Ogive, ApproximationValuesToNineDigits) {
  const OgiveCase cases[] = {
      {"ERFCC(0)", ERFCC, 0.0, "1.00000005"},     {"ERFCC(1)", ERFCC, 1.0, "0.157299217"},
      {"ERFCC(-1)", ERFCC, -1.0, "1.84270078"},   {"ERFCC(2)", ERFCC, 2.0, "0.00467773509"},
      {"PHI1(0)", PHI1, 0.0, "0.500000026"},      {"PHI1(1)", PHI1, 1.0, "0.841344734"},
      {"PHI1(-1)", PHI1, -1.0, "0.158655266"},    {"PHI1(1.96)", PHI1, 1.96, "0.975002106"},
  };
  for (const auto& c : cases) EXPECT_EQ(nine_digits(c.ogive(c.x)), c.expected) << c.name;
}

TEST(Ogive, NormalOgiveIsSymmetric) {
  // Zero is left out: the approximation gives 0.500000026 there, and twice that misses 1 by about
  // 5.2e-8, far beyond this tolerance.
  for (double x : {0.1, 0.5, 1.0, 1.96, 3.0, 6.0}) EXPECT_NEAR(PHI1(x) + PHI1(-x), 1.0, 1e-15) << x;
}

TEST(Ogive, NormalOgiveReachesItsLimitsAtLargeArguments) {
  // Exact equality holds because the true tail, near exp(-900), is far below the smallest double
  // and becomes zero.
  EXPECT_EQ(ERFCC(30.0), 0.0);
  EXPECT_EQ(ERFCC(-30.0), 2.0);
  EXPECT_EQ(ERFCC(1e300), 0.0);
  EXPECT_EQ(PHI1(40.0), 1.0);
  EXPECT_EQ(PHI1(-40.0), 0.0);
  EXPECT_EQ(PHI1(-1e300), 0.0);
}

TEST(Ogive, LogisticCentreAndUnitDistance) {
  EXPECT_EQ(logistic_ogive(0.75, 0.25, 1.0, 2.0), 0.5L);
  EXPECT_EQ(nine_digits((double)logistic_ogive(1.0, 0.0, 0.0, 1.0)), "0.845534741");
  // The bias shifts the threshold: tau + b - lambda = 0.5 with alpha = 2.
  EXPECT_EQ(nine_digits((double)logistic_ogive(0.25, 0.75, 0.5, 2.0)), "0.845534741");
}

TEST(Ogive, LogisticOverflowGivesTheLimitingProbability) {
  EXPECT_EQ(logistic_ogive(-1e6, 0.0, 0.0, 10.0), 0.0L);
  EXPECT_EQ(logistic_ogive(1e6, 0.0, 0.0, 10.0), 1.0L);
  // Here tau - lambda is already -2e308, past the double range before alpha multiplies it, and the
  // result must still be exactly 0.
  EXPECT_EQ(logistic_ogive(-1e308, 0.0, 1e308, 10.0), 0.0L);
  EXPECT_EQ(logistic_ogive(1e308, 0.0, -1e308, 10.0), 1.0L);
}

}  // namespace
}  // namespace vorn
