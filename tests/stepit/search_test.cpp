// The search on small known functions: the points it reaches, the
// evaluations it makes and the console lines it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "stepit/stepit.h"
#include "shown_lines.h"

namespace vorn {
namespace {

// The functions searched below, each giving its value at s.PARM.
using Function = LD (*)(const RunState& s);

// (x - 1)^2
LD parabola_at_one(const RunState& s) {
  const LD d = (LD)s.PARM[1] - 1;
  return d * d;
}

// |x - 3|
LD vee_at_three(const RunState& s) { return fabsl((LD)s.PARM[1] - 3); }

// (x - 8.2)^4: flat enough at its minimum for an extrapolation to overshoot.
LD quartic(const RunState& s) { return powl((LD)s.PARM[1] - 8.2L, 4); }

// (x - 10)^2, searched below an upper limit of 9.5.
LD parabola_at_ten(const RunState& s) {
  const LD d = (LD)s.PARM[1] - 10;
  return d * d;
}

// x^2, searched with its minimum on the lower limit 0.
LD square(const RunState& s) { return (LD)s.PARM[1] * s.PARM[1]; }

// (x1 - 0.3)^2: flat in every other parameter.
LD flat_beyond_first(const RunState& s) {
  const LD d = (LD)s.PARM[1] - 0.3;
  return d * d;
}

// A narrow valley along x1 + x2 = 3, minimum 0 at (2, 1).
LD valley(const RunState& s) {
  const LD u = (LD)s.PARM[1] + s.PARM[2] - 3;
  const LD v = (LD)s.PARM[1] - s.PARM[2] - 1;
  return u * u + 0.01L * v * v;
}

// Rosenbrock's curved valley, minimum 0 at (1, 1).
LD rosenbrock(const RunState& s) {
  const LD x = s.PARM[1];
  const LD y = s.PARM[2];
  return 100 * (y - x * x) * (y - x * x) + (1 - x) * (1 - x);
}

// Two Rosenbrock valleys chained, minimum 0 at (1, 1, 1).
LD chained_rosenbrock(const RunState& s) {
  const LD x = s.PARM[1];
  const LD y = s.PARM[2];
  const LD z = s.PARM[3];
  return 100 * (y - x * x) * (y - x * x) + (1 - x) * (1 - x) + 100 * (z - y * y) * (z - y * y) +
         (1 - y) * (1 - y);
}

// Downhill around the circle of radius 2 as the angle rises, to the cliff
// at (-2, 0) where the angle jumps back.
LD around_a_circle(const RunState& s) {
  const LD x = s.PARM[1];
  const LD y = s.PARM[2];
  const LD r = sqrtl(x * x + y * y);
  return 2 * (r - 2) * (r - 2) + (4 - atan2l(y, x));
}

class Search : public ::testing::Test {
 protected:
  void SetUp() override {
    st->MAXEV = 1000000;
    st->MATRIX = 0;  // no error matrix unless a test asks for it
  }

  void parameter(int i, double value, double step) {
    st->NPARM = std::max(st->NPARM, i);
    st->PARM[i] = value;
    st->STEPIN[i] = step;
  }

  // f as an objective that records every point it is evaluated at.
  auto recorded(Function f) {
    return [this, f](RunState& s) {
      s.FVAL = (double)f(s);
      points.emplace_back(s.PARM + 1, s.PARM + 1 + s.NPARM);
      ++s.NEVAL;
    };
  }

  std::vector<std::string> lines() const { return shown_lines(st->io.console); }

  // The count that the line " nnnnn FUNCTION COMPUTATIONS " shows, or -1.
  int computations() const {
    for (const auto& l : lines()) {
      if (l.find(" FUNCTION COMPUTATIONS ") != std::string::npos) return std::stoi(l);
    }
    return -1;
  }

  std::unique_ptr<RunState> st = std::make_unique<RunState>();
  // Every point the objective was evaluated at, in order.
  std::vector<std::vector<double>> points;
};

TEST_F(Search, OneParameterTraceUpToTheFirstStepReduction) {
  st->KTRACE = 1;
  parameter(1, 0, 0.25);
  STEPIT(*st, recorded(vee_at_three));
  const std::vector<std::string> expected = {
      " ",                                            // start
      "0.35000000         13.40",                     // first sweep: 5 doublings and the parabola
      "   3.35000",
      "",
      "0.00937500         -1.44",                     // backward success, cosine -1: no extrapolation
      "0.00450487          0.02",                     // interpolation improves, still a failure
      "   2.99550",
      "",
      " ",
      "* * * * * * * * * *",
      "  -0.02500",
      "",
      "",
      "",
  };
  const auto got = lines();
  ASSERT_GE(got.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + expected.size()), expected);
  EXPECT_NEAR(st->PARM[1], 3, 1e-6);  // within a few smallest steps (1.25e-7)
  EXPECT_EQ(st->FVAL, std::fabs(st->PARM[1] - 3));
}

TEST_F(Search, ExtrapolationWithoutImprovementIsUndone) {
  st->KTRACE = 1;
  parameter(1, 0, 0.5);
  STEPIT(*st, recorded(quartic));
  const std::vector<std::string> expected = {
      " ",
      "0.24010000         15.00",  // first sweep: four doublings, the parabola fails
      "   7.50000",
      "",
      "0.00000439          1.31",  // second sweep moves on the same way: extrapolate
      "0.00000439",                // neither the doubled move nor the parabola improved,
      "0.00000000",                // no improving doubling,
      "   8.15424",                // back at the point the extrapolation started from
      "",
      " ",
      "0.00000439          1.31",  // the sweep goes on to its end
      "0.00000315          0.18",  // third sweep: an interpolation, then a reduction
      "   8.24211",
  };
  const auto got = lines();
  ASSERT_GE(got.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + expected.size()), expected);
  // Evaluations 11 and 12 were the extrapolation trials; 13 is the next forward
  // trial, from the restored point.
  EXPECT_EQ(points[12][0], (double)((LD)points[9][0] + 0.5));
  EXPECT_NEAR(st->PARM[1], 8.2, 1e-5);
}

// Walking around a circle, each cycle's moves turn from the last ones by
// more than the cosine threshold allows: only the rule that extrapolates at
// the end of every sweep after the fifth tries the ridge.
TEST_F(Search, AfterFiveSweepsTheEndOfASweepExtrapolatesHoweverTheMovesTurned) {
  st->KTRACE = 1;
  parameter(1, 2, 0.25);
  parameter(2, 0, 0.25);
  STEPIT(*st, recorded(around_a_circle));
  const std::vector<std::string> expected = {
      " ",
      "3.65904444          0.00     3.38",  // first sweep
      "   2.00000    0.84380",
      "",
      "3.42541558         -1.00     1.59",  // sweeps 2 to 5: the moves turn
      "3.16871362         -1.47     1.31",
      "  1   0.50000",
      "1.90938727         -4.72     0.33",
      "1.67943247         -0.69    -1.52",
      "  2   0.50000",                      // the sixth sweep's last parameter:
      "1.31843148         -0.64    -1.50",  // an extrapolation, cosine 0.94,
      "1.31843148",                         // undone
      "0.00000000",
      "  -1.64330    0.52355",
      "",
      " ",
      "1.31843148         -0.64    -1.50",  // the sixth sweep ends
  };
  const auto got = lines();
  ASSERT_GE(got.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + expected.size()), expected);
}

TEST_F(Search, OneParameterQuadraticReachesItsMinimum) {
  parameter(1, 0, 0.25);
  STEPIT(*st, recorded(parabola_at_one));
  EXPECT_EQ(st->PARM[1], 1);  // the closing parabola of the first sweep lands on it
  EXPECT_EQ(st->FVAL, 0);
  // The first sweep: the start, three doublings and the parabola.
  const std::vector<std::vector<double>> first = {{0}, {0.25}, {0.75}, {1.75}, {1}};
  EXPECT_EQ(std::vector<std::vector<double>>(points.begin(), points.begin() + 5), first);
  EXPECT_EQ(computations(), st->NEVAL - 1);
  EXPECT_EQ(st->LASTCH, 0);
}

TEST_F(Search, LevelZeroConsoleOfAFinishedSearch) {
  parameter(1, 0, 0.01);
  st->PARHI[1] = 1;  // the minimum lies on the lower limit 0
  STEPIT(*st, recorded(square));
  // One forward trial per step, 0.01 down to 1e-9; the backward ones lie
  // below the limit and are never evaluated.
  const std::vector<std::string> expected = {
      " ", "", "    9 FUNCTION COMPUTATIONS ", "", "", " 0.000000000E+00", "", "0.00000000",
  };
  EXPECT_EQ(lines(), expected);
  EXPECT_EQ(st->NEVAL, 10);
  for (const auto& p : points) EXPECT_GE(p[0], 0);
  EXPECT_EQ(st->PARM[1], 0);
}

TEST_F(Search, ReturnsAtOnceWhenAForwardTrialPassesTheEvaluationLimit) {
  parameter(1, 0, 0.01);
  st->PARHI[1] = 1;
  st->MAXEV = 3;
  STEPIT(*st, recorded(square));
  EXPECT_EQ(st->NEVAL, 4);
  EXPECT_DOUBLE_EQ(st->PARM[1], 1e-4);  // the trial, not restored
  EXPECT_DOUBLE_EQ(st->FVAL, 1e-8);
  EXPECT_EQ(lines(), std::vector<std::string>{" "});
}

TEST_F(Search, DoublingThatLeavesTheLimitsStopsWithoutAParabola) {
  parameter(1, 0, 1);
  st->PARLO[1] = -1;
  st->PARHI[1] = 9.5;
  STEPIT(*st, recorded(parabola_at_ten));
  // 1, 3 and 7 improve; 15 lies outside and is not evaluated, nor is a
  // parabola: the next trial is the second sweep's, from 7.
  const std::vector<std::vector<double>> first = {{0}, {1}, {3}, {7}, {8}};
  EXPECT_EQ(std::vector<std::vector<double>>(points.begin(), points.begin() + 5), first);
  for (const auto& p : points) EXPECT_LE(p[0], 9.5);
  EXPECT_EQ(st->PARM[1], 9.5);  // an extrapolation trial is clamped onto the limit
}

TEST_F(Search, ATrialOnALimitIsNotEvaluated) {
  parameter(1, 0.5, 0.5);
  st->PARLO[1] = 0;
  st->PARHI[1] = 1;
  STEPIT(*st, recorded(flat_beyond_first));
  // Both trials of the first step, 1 and 0, lie on a limit: the exploration
  // fails without an evaluation and the next trial is the reduced step's.
  ASSERT_GE(points.size(), 2u);
  EXPECT_EQ(points[0], std::vector<double>{0.5});
  EXPECT_EQ(points[1], std::vector<double>{0.55});
  for (const auto& p : points) {
    EXPECT_GT(p[0], 0);
    EXPECT_LT(p[0], 1);
  }
}

TEST_F(Search, StartsAtTheClampedPointAndStoresTheReplacementsBack) {
  parameter(1, 20, 0);
  st->PARLO[1] = -15;
  st->PARHI[1] = 15;
  STEPIT(*st, recorded(parabola_at_one));
  EXPECT_EQ(points.front(), std::vector<double>{15});
  for (const auto& p : points) EXPECT_LT(p[0], 15.0 + 1e-12);
  // The step is derived from the value as given, before it is clamped.
  EXPECT_EQ(st->STEPIN[1], 20 * 0.009999999776482582);
  EXPECT_EQ(st->STEPMN[1], st->STEPIN[1] / 2e6);
  EXPECT_NEAR(st->PARM[1], 1, 1e-6);
}

TEST_F(Search, AParameterFlatOnBothSidesDoesNotHoldUpConvergence) {
  st->KTRACE = 1;
  parameter(1, 0, 0.1);
  parameter(2, 0, 0.1);
  st->STEPMN[1] = 0.1;  // the first parameter is done at the first reduction
  STEPIT(*st, recorded(flat_beyond_first));
  EXPECT_EQ(count_lines(lines(), "* * * * * * * * * *"), 0);
  EXPECT_EQ(st->PARM[2], 0);
  EXPECT_NEAR(st->PARM[1], 0.3, 1e-12);
}

TEST_F(Search, HeldParameterNeverMovesAndSkipsTheErrorMatrix) {
  st->MATRIX = 105;
  parameter(1, 0, 0.1);
  parameter(2, 5, 0.1);
  st->KFIX[2] = 1;
  STEPIT(*st, recorded(valley));
  for (const auto& p : points) EXPECT_EQ(p[1], 5);
  EXPECT_EQ(computations(), st->NEVAL - 1);
  EXPECT_EQ(st->KFIX[2], 1);
}

TEST_F(Search, AllParametersHeldAreSearchedAndFreed) {
  parameter(1, 0, 0.1);
  parameter(2, 0, 0.1);
  st->KFIX[1] = st->KFIX[2] = 1;
  STEPIT(*st, recorded(valley));
  EXPECT_EQ(st->KFIX[1], 0);
  EXPECT_EQ(st->KFIX[2], 0);
  EXPECT_NEAR(st->PARM[1], 2, 1e-4);
  EXPECT_NEAR(st->PARM[2], 1, 1e-4);
}

TEST_F(Search, TwoParameterValleyIsFollowedToItsMinimum) {
  st->KTRACE = 1;
  parameter(1, 0, 0.1);
  parameter(2, 0, 0.1);
  STEPIT(*st, recorded(valley));
  EXPECT_NEAR(st->PARM[1], 2, 1e-4);
  EXPECT_NEAR(st->PARM[2], 1, 1e-4);
  EXPECT_LT(st->FVAL, 1e-10);
  EXPECT_EQ(computations(), st->NEVAL - 1);
}

TEST_F(Search, CurvedValley) {
  parameter(1, -1.2, 0.1);
  parameter(2, 1, 0.1);
  STEPIT(*st, recorded(rosenbrock));
  EXPECT_NEAR(st->PARM[1], 1, 1e-3);
  EXPECT_NEAR(st->PARM[2], 1, 2e-3);
  EXPECT_LT(st->FVAL, 1e-6);
}

TEST_F(Search, ReflectionsFromOlderRidgePoints) {
  st->KTRACE = 1;
  parameter(1, -1, 0.1);
  parameter(2, 1, 0.1);
  parameter(3, 1, 0.1);
  STEPIT(*st, recorded(chained_rosenbrock));
  int reflections = 0;  // trace lines " d", d the distance back to the older point
  for (const auto& l : lines()) reflections += l.size() == 2 && l[0] == ' ' && std::isdigit(l[1]);
  EXPECT_GT(reflections, 0);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(st->PARM[i], 1, 1e-4) << i;
  EXPECT_LT(st->FVAL, 1e-9);
}

TEST_F(Search, TheSameSearchTwiceWritesTheSameConsole) {
  auto run = [this](int trace) {
    auto s = std::make_unique<RunState>();
    s->MAXEV = 1000000;
    s->KTRACE = trace;
    s->MATRIX = 105;
    s->NPARM = 2;
    s->PARM[1] = -1.2;
    s->PARM[2] = 1;
    STEPIT(*s, recorded(rosenbrock));
    return s->io.console.bytes();
  };
  EXPECT_EQ(run(1), run(1));
}

TEST_F(Search, NoParametersMeansOneEvaluationAndTheCountAtEveryLevel) {
  st->KTRACE = -1;
  STEPIT(*st, recorded(parabola_at_one));
  EXPECT_EQ(st->NEVAL, 1);
  EXPECT_EQ(lines(), (std::vector<std::string>{"", "    0 FUNCTION COMPUTATIONS "}));
}

TEST_F(Search, BelowLevelZeroASearchWritesNothing) {
  st->KTRACE = -1;
  st->MATRIX = 105;
  parameter(1, 0, 0.1);
  parameter(2, 0, 0.1);
  STEPIT(*st, recorded(rosenbrock));
  EXPECT_TRUE(st->io.console.bytes().empty());
}

TEST_F(Search, ErrorMatrixOnlyForMatrixFrom50To150) {
  struct Case {
    int matrix;
    bool computed;
  } cases[] = {{0, false}, {49, false}, {50, true}, {105, true}, {150, true}, {151, false}};
  for (const auto& c : cases) {
    auto s = std::make_unique<RunState>();
    s->MAXEV = 1000000;
    s->MATRIX = c.matrix;
    s->NPARM = 2;
    s->STEPIN[1] = s->STEPIN[2] = 0.1;
    STEPIT(*s, recorded(valley));
    const auto got = shown_lines(s->io.console);
    const int search = std::stoi(got[2]);  // the count after the search
    EXPECT_EQ(s->NEVAL, search + 1 + (c.computed ? 2 * 2 * 2 : 0)) << c.matrix;
    EXPECT_EQ(got[3] == "IZES OF INCREMENTS TO BE USED BELOW....", c.computed) << c.matrix;
  }
}

}  // namespace
}  // namespace vorn
