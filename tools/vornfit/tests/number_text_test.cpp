#include "base/number_text.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace vornfit {
namespace {

TEST(NumberText, AFigureTooWideForItsColumnIsWrittenWithAnExponent) {
  const struct {
    double v;
    std::string text;
  } cases[] = {
      {1234.5678, "1234.57"},
      {-123456789.5, "-1.23457e+08"},     // -123456789.50 is 13 characters
      {123456789.25, "123456789.25"},     // just fits
      {1e75, "1.000000e+75"},             // a degenerate fit's X2
      {-2.5e75, "-2.50000e+75"},
      {3e300, "3.00000e+300"},
      {HUGE_VAL, "inf"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fixed_within(c.v, 2, 12), c.text) << c.v;
    EXPECT_LE(fixed_within(c.v, 2, 12).size(), 12u) << c.v;
  }
}

// The floor 1 / (B + 1) is said as a bound, never below the floor itself.
TEST(NumberText, ABootstrapPValueAtItsFloorIsABound) {
  const struct {
    int B;
    double p;
    std::string text;
  } cases[] = {
      {49, 1.0 / 50, "<= 0.02"},  {99, 1.0 / 100, "<= 0.01"}, {9, 1.0 / 10, "<= 0.1"},
      {29, 1.0 / 30, "<= 0.034"}, {999, 1.0 / 1000, "<= 0.001"}, {9999, 1.0 / 10000, "<= 0.0001"},
      {49, 2.0 / 50, "0.040"},    {19, 1.0, "1.000"},
  };
  for (const auto& c : cases) EXPECT_EQ(bootstrap_p_text(c.p, c.B), c.text) << c.B << " " << c.p;
}

}  // namespace
}  // namespace vornfit
