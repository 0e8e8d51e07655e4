// The preparation of the parameters before the first evaluation, and the
// cosine threshold of the ridge trigger.
#include <gtest/gtest.h>

#include <ios>
#include <memory>

#include "stepit/setup.h"

namespace vorn {
namespace {

// The single-precision value nearest 0.01, widened to double. The tests compare with EXPECT_EQ, to
// the last bit, so a plain 0.01 would not match.
constexpr double kSingleHundredth = 0.009999999776482582;

// A step counts as too small when 2e6 times it does not exceed the value: for value 1, 1e-7 gives
// 0.2 and is replaced, 1e-6 gives 2 and stays. The replacement is a hundredth of the value, sign
// included, or a hundredth itself for value 0.
TEST(PrepareParameters, ReplacesStepsTooSmallToMoveTheValue) {
  struct Case {
    const char* name;
    double value, step, expected_step;
  } cases[] = {
      {"zero value and step", 0, 0, kSingleHundredth},
      {"negative value keeps its sign", -3, 0, -0.029999999329447746},
      {"2e6 times the step not above the value", 1, 1e-7, kSingleHundredth},
      {"2e6 times the step above the value", 1, 1e-6, 1e-6},
      {"a step opposite to the value is kept", 5, -0.5, -0.5},
  };
  for (const auto& c : cases) {
    auto st = std::make_unique<RunState>();
    st->NPARM = 1;
    st->PARM[1] = c.value;
    st->STEPIN[1] = c.step;
    EXPECT_EQ(prepare_parameters(*st), 1) << c.name;
    EXPECT_EQ(st->STEPIN[1], c.expected_step) << c.name;
    // STEPMN starts at 0 here, so it is derived from the step after any replacement: a step of
    // 1e-6 gives 5e-13.
    EXPECT_EQ(st->STEPMN[1], c.expected_step / 2e6) << c.name;
  }
}

TEST(PrepareParameters, KeepsAGivenSmallestStep) {
  auto st = std::make_unique<RunState>();
  st->NPARM = 1;
  st->STEPIN[1] = 0.5;
  st->STEPMN[1] = 1e-3;
  prepare_parameters(*st);
  EXPECT_EQ(st->STEPMN[1], 1e-3);
}

TEST(PrepareParameters, InvalidLimitsBecomeNoLimitsAndValuesAreClamped) {
  auto st = std::make_unique<RunState>();
  st->NPARM = 4;
  // Element 0 is filler, since parameters are counted from 1.
  const double lo[] = {0, 0, -15, -15, 2};
  const double hi[] = {0, 0, 15, 15, 1};
  const double value[] = {0, 7, 20, -20, 9};
  for (int i = 1; i <= 4; ++i) {
    st->PARLO[i] = lo[i];
    st->PARHI[i] = hi[i];
    st->PARM[i] = value[i];
    st->STEPIN[i] = 1;
  }
  prepare_parameters(*st);
  // Equal limits are as invalid as reversed ones; both become -1e65 and 1e65, so the values 7 and
  // 9 pass unclamped.
  EXPECT_EQ(st->PARLO[1], -1e65);  // PARHI = PARLO = 0
  EXPECT_EQ(st->PARHI[1], 1e65);
  EXPECT_EQ(st->PARM[1], 7);
  EXPECT_EQ(st->PARM[2], 15);   // onto the nearer limit
  EXPECT_EQ(st->PARM[3], -15);
  EXPECT_EQ(st->PARLO[4], -1e65);  // PARHI below PARLO
  EXPECT_EQ(st->PARM[4], 9);
}

TEST(PrepareParameters, LeavesHeldParametersAlone) {
  auto st = std::make_unique<RunState>();
  st->NPARM = 2;
  st->KFIX[1] = 1;
  st->PARM[1] = 20;
  st->PARLO[1] = -15;
  st->PARHI[1] = 15;
  // The result counts free parameters only: parameter 1 is held, so its value stays at 20, beyond
  // its limit of 15, and its steps stay 0.
  EXPECT_EQ(prepare_parameters(*st), 1);
  EXPECT_EQ(st->PARM[1], 20);
  EXPECT_EQ(st->STEPIN[1], 0);
  EXPECT_EQ(st->STEPMN[1], 0);
  EXPECT_EQ(st->STEPIN[2], kSingleHundredth);
}

TEST(PrepareParameters, FreesEveryParameterWhenAllAreHeld) {
  auto st = std::make_unique<RunState>();
  st->NPARM = 2;
  st->KFIX[1] = 1;
  // Any nonzero KFIX holds a parameter, a negative one too.
  st->KFIX[2] = -4;
  EXPECT_EQ(prepare_parameters(*st), 2);
  EXPECT_EQ(st->KFIX[1], 0);
  EXPECT_EQ(st->KFIX[2], 0);
  EXPECT_EQ(st->STEPIN[1], kSingleHundredth);
  EXPECT_EQ(st->PARHI[2], 1e65);
}

TEST(PrepareParameters, NoParameters) {
  auto st = std::make_unique<RunState>();
  EXPECT_EQ(prepare_parameters(*st), 0);
}

// Every bit counts: the ridge trigger compares a computed cosine with the
// threshold, and a cosine a unit away from it takes the search elsewhere.
TEST(CosineThreshold, FallsWithTheNumberOfFreeParametersToTheBit) {
  struct Case {
    int nfree;
    double expected;
  } cases[] = {
      {1, 0},
      {2, 0x1.ff5cfc3c3d0bdp-1},     // 0.99875629649479658
      {3, 0x1.fc72c37fc7b36p-1},     // 0.99306307730498733
      {5, 0x1.d1a7e09f56691p-1},     // 0.90948392815626466
      {10, 0x1.4ff7d94615855p-1},    // 0.65618781071203591
      {41, 0x1.c36a3c241365bp-3},    // 0.22041747078985705
      {70, 0x1.198d09d1ada24p-3},    // 0.13747604056489238
  };
  for (const auto& c : cases) {
    const double got = cosine_threshold(c.nfree);
    // A failure prints the result in hexadecimal, to be compared digit by digit with the table.
    EXPECT_EQ(got, c.expected) << c.nfree << ": " << std::hexfloat << got;
  }
}

}  // namespace
}  // namespace vorn
