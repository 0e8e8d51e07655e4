/*
 * Checks how the flat vector PARM is sized, split into the model's arrays and normalised. A state
 * is built from a design, its entries are filled, and the unpacked arrays are compared with the
 * entries they should come from. The order in PARM is fixed: class locations, class weights,
 * alphas, biases if the design has them, then thresholds. The last test changes the weights inside
 * PARM itself, without unpacking.
 */
#include "model/parameters.h"
#include "support/model_design.h"

#include <gtest/gtest.h>

#include <memory>

namespace vorn {
namespace {

struct Design {
  int32_t NCLASS, NCAT, NITEM, KEQERR, KTHRES;
};

std::unique_ptr<RunState> state_for(const Design& d) {
  // The literal 0 fills KOGIVE, which sits between KEQERR and KTHRES; without it KTHRES would land
  // in the wrong field.
  return state_with_design({d.NCLASS, d.NCAT, d.NITEM, d.KEQERR, 0, d.KTHRES});
}

// The first design needs 3 locations + 3 weights + 5 alphas + 5 * 3 thresholds = 26. With KTHRES 1
// the five sets become one set of 3 plus 4 biases, giving 18.
TEST(ParameterCount, EveryOption) {
  struct Case {
    Design d;
    int32_t NPARM;
  } cases[] = {
      {{3, 4, 5, 0, 0}, 26},  {{3, 4, 5, 0, 1}, 18},  {{3, 4, 5, 1, 2}, 10},
      {{3, 3, 4, 0, 0}, 18},  {{3, 3, 4, 0, 1}, 15},  {{3, 3, 4, 0, 2}, 12},
      {{2, 3, 4, 1, 1}, 10},  {{1, 2, 1, 0, 1}, 4},   {{3, 5, 7, 0, 0}, 41},
      {{9, 2, 30, 1, 2}, 20},
      // Counts treat only KEQERR = 1 as restricting and any KTHRES > 0 as one set.
      {{2, 3, 4, 2, 0}, 16},  {{2, 3, 4, 0, 3}, 10},  {{2, 3, 4, 0, -1}, 16},
  };
  for (const auto& c : cases) {
    auto st = state_for(c.d);
    EXPECT_EQ(parameter_count(*st), c.NPARM)
        << c.d.NCLASS << " classes, " << c.d.NCAT << " categories, " << c.d.NITEM
        << " items, KEQERR " << c.d.KEQERR << ", KTHRES " << c.d.KTHRES;
  }
}

// PARM(K) = K, so every unpacked value names the parameter it came from.
std::unique_ptr<RunState> numbered(const Design& d) {
  auto st = state_for(d);
  for (int K = 1; K <= parameter_count(*st); ++K) st->PARM[K] = K;
  unpack_parameters(*st);
  return st;
}

TEST(UnpackParameters, ThresholdsPerItem) {
  auto st = numbered({3, 3, 4, 0, 0});
  EXPECT_EQ(st->CLOC[1], 1);
  EXPECT_EQ(st->CLOC[3], 3);
  // The weights are entries 4, 5 and 6, which sum to 15.
  EXPECT_EQ(st->CPROB[1], 4.0 / 15);
  EXPECT_EQ(st->CPROB[3], 6.0 / 15);
  EXPECT_EQ(st->ALPHA[1], 7);
  EXPECT_EQ(st->ALPHA[4], 10);
  EXPECT_EQ(st->THRESH[1][2], 11);
  EXPECT_EQ(st->THRESH[1][3], 12);
  EXPECT_EQ(st->THRESH[2][2], 13);
  EXPECT_EQ(st->THRESH[4][3], 18);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(st->BIAS[i], 0);
}

TEST(UnpackParameters, SimpleBiasModelClosesTheBiasesToZero) {
  auto st = numbered({3, 3, 4, 0, 1});
  EXPECT_EQ(st->ALPHA[4], 10);
  EXPECT_EQ(st->BIAS[1], 11);
  EXPECT_EQ(st->BIAS[3], 13);
  // The last item has no entry of its own: its bias is -(11 + 12 + 13).
  EXPECT_EQ(st->BIAS[4], -36);
  EXPECT_EQ(st->THRESH[1][2], 14);
  EXPECT_EQ(st->THRESH[1][3], 15);
}

TEST(UnpackParameters, IdenticalThresholdsWithEqualError) {
  auto st = numbered({3, 3, 4, 1, 2});
  EXPECT_EQ(st->ALPHA[1], 7);
  EXPECT_EQ(st->ALPHA[2], 0);
  EXPECT_EQ(st->THRESH[1][2], 8);
  EXPECT_EQ(st->THRESH[1][3], 9);
  EXPECT_EQ(st->THRESH[2][2], 0);
}

TEST(UnpackParameters, SimpleBiasWithOneItemHasNoBias) {
  auto st = numbered({2, 2, 1, 0, 1});
  EXPECT_EQ(st->BIAS[1], 0);
  // No bias is free with one item, so the threshold directly follows 2 locations, 2 weights and 1
  // alpha.
  EXPECT_EQ(st->THRESH[1][2], 6);
}

TEST(UnpackParameters, ClassWeightsBecomeProbabilities) {
  auto st = state_for({3, 2, 1, 0, 0});
  st->PARM[4] = 1.0;
  st->PARM[5] = 1.0;
  st->PARM[6] = 2.0;
  unpack_parameters(*st);
  EXPECT_EQ(st->CPROB[1], 0.25);
  EXPECT_EQ(st->CPROB[2], 0.25);
  EXPECT_EQ(st->CPROB[3], 0.5);
  EXPECT_EQ(st->PARM[6], 2.0) << "unpacking leaves PARM alone";

  auto one = state_for({1, 2, 1, 0, 0});
  one->PARM[2] = 0.37;
  unpack_parameters(*one);
  EXPECT_EQ(one->CPROB[1], 1.0);
}

TEST(ClassWeights, NormaliseToSumOne) {
  auto st = state_for({2, 2, 1, 0, 0});
  st->PARM[1] = 5.0;
  st->PARM[3] = 2.0;
  st->PARM[4] = 6.0;
  const double S = class_weight_sum(*st);
  EXPECT_EQ(S, 8.0);
  normalise_class_weights(*st, S);
  // Unlike unpacking, this divides the weights in PARM itself, 2 / 8 and 6 / 8, and must not touch
  // the location in PARM(1).
  EXPECT_EQ(st->PARM[3], 0.25);
  EXPECT_EQ(st->PARM[4], 0.75);
  EXPECT_EQ(st->PARM[1], 5.0);
}

}  // namespace
}  // namespace vorn
