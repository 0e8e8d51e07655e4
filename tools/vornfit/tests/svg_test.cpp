#include "report/svg.h"

#include <string>

#include <gtest/gtest.h>

namespace vornfit {
namespace {

// Axis numbers as a reader writes them: no exponent, thousands grouped, the
// decimals the step between ticks needs.
TEST(Svg, TickLabelsAreReadableNumbers) {
  const struct {
    double v, step;
    std::string text;
  } cases[] = {
      {44000, 500, "44,000"},   {1600, 200, "1,600"},     {999, 1, "999"},
      {-1234567.5, 0.5, "-1,234,567.5"}, {0.2, 0.2, "0.2"}, {1.25, 0.05, "1.25"},
      {0.001, 0.001, "0.001"},  {3, 1, "3"},              {-200, 100, "-200"},
  };
  for (const auto& c : cases) EXPECT_EQ(tick_label(c.v, c.step), c.text) << c.v << " by " << c.step;
}

// A BIC axis of 43,000 to 45,000 reads in thousands, and ticks at each
// number of classes when asked for as many.
TEST(Svg, AxesLabelTheirTicksAsNumbersAreRead) {
  const std::string left = left_axis(Scale{43000, 45000, 300, 20}, 80, "BIC");
  for (const char* tick : {">43,000<", ">44,000<", ">45,000<"}) EXPECT_NE(left.find(tick), std::string::npos) << left;
  EXPECT_EQ(left.find("e+"), std::string::npos) << left;
  const std::string bottom = bottom_axis(Scale{0.5, 4.5, 80, 560}, 350, "classes", 4);
  for (const char* tick : {">1<", ">2<", ">3<", ">4<"}) EXPECT_NE(bottom.find(tick), std::string::npos) << bottom;
  EXPECT_EQ(bottom.find(".5<"), std::string::npos) << bottom;
}

}  // namespace
}  // namespace vornfit
