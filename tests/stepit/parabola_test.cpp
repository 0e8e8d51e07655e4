// The vertex of the three-point parabola that closes a run of doublings.
#include <gtest/gtest.h>

#include "stepit/parabola.h"

namespace vorn {
namespace {

struct Case {
  const char* name;
  double fback, fmid, fahead, r;
};

// Values at -1/2, 0 and 1 (in units of the last step).
const Case kCases[] = {
    {"(x - 1)^2 sampled at 0.25, 0.75, 1.75", 0.5625, 0.0625, 0.5625, 0.25},
    {"|x - 3| sampled at 1.75, 3.75, 7.75", 1.25, 0.75, 4.75, -0.1},
    {"x^2 sampled at -0.5, 0, 1", 0.25, 0, 1, 0},
    {"vertex at the middle of the last step", 2.25, 0.25, 0.25, 0.5},
};

TEST(Parabola, VertexOfSampledFunctions) {
  for (const auto& c : kCases) {
    EXPECT_DOUBLE_EQ(closing_vertex(c.fback, c.fmid, c.fahead), c.r) << c.name;
    double r = 99;
    EXPECT_TRUE(ridge_vertex(c.fback, c.fmid, c.fahead, r)) << c.name;
    EXPECT_DOUBLE_EQ(r, c.r) << c.name;
  }
}

TEST(Parabola, EqualValuesGiveNoVertex) {
  EXPECT_EQ(closing_vertex(3, 3, 3), 0);
  double r = 99;
  EXPECT_FALSE(ridge_vertex(3, 3, 3, r));
  EXPECT_EQ(r, 99);
}

}  // namespace
}  // namespace vorn
