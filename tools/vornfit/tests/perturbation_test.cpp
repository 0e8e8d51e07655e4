/*
 * Checks perturbed starting values by the properties they must keep, not by stored numbers. Each
 * test reads the same reference control file and passes it to perturbed_start with a seed and a
 * start number. The results must repeat, stay ordered and within limits, and leave fixed
 * parameters alone.
 */
#include "estimation/perturbation.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "base/files.h"
#include "test_files.h"

namespace vornfit {
namespace {

ControlFile carcinoma() { return read_control("INPUT", read_file(testing::reference_case("carc3_kt0") + "/INPUT")); }

TEST(Perturbation, DependsOnlyOnTheSeedAndTheStartNumber) {
  const ControlFile c = carcinoma();
  EXPECT_EQ(perturbed_start(c, 7, 2), perturbed_start(c, 7, 2));
  EXPECT_NE(perturbed_start(c, 7, 2), perturbed_start(c, 7, 3));
  EXPECT_NE(perturbed_start(c, 7, 2), perturbed_start(c, 8, 2));
}

TEST(Perturbation, StaysWithinTheSearchLimitsAndKeepsOrder) {
  const ControlFile c = carcinoma();
  const ParameterBlocks b = c.blocks();
  // Begins at 2 because start 1 is the prepared control file itself, unperturbed.
  for (int start = 2; start <= 50; ++start) {
    const std::vector<double> v = perturbed_start(c, 1, start);
    ASSERT_EQ(v.size(), c.start.size());
    const auto at = [&](int first, int k) { return v[static_cast<size_t>(first + k)]; };
    EXPECT_TRUE(std::is_sorted(v.begin(), v.begin() + b.NCLASS));
    for (int k = 0; k < b.NCLASS; ++k) {
      EXPECT_LE(std::abs(at(b.locations(), k)), 14.0);
      EXPECT_GT(at(b.weights(), k), 0.0);
    }
    for (int k = 0; k < b.NALPHA; ++k) {
      EXPECT_GE(at(b.errors(), k), 0.05);
      EXPECT_LE(at(b.errors(), k), 9.0);
    }
    for (int t = 0; t < b.NTSET; ++t) {
      // Set t begins t * per_set places after the first threshold; order is required within a set,
      // not across sets.
      const auto set = v.begin() + b.thresholds() + t * b.per_set;
      EXPECT_TRUE(std::is_sorted(set, set + b.per_set));
    }
  }
}

TEST(Perturbation, LeavesParametersHeldFixedAlone) {
  ControlFile c = carcinoma();
  // Parameters are numbered from 1 and zeros fill the unused places, so parameter 7 is compared at
  // index 6.
  c.FIXLST = {1, 7, 14, 0, 0, 0, 0, 0, 0, 0};
  for (int start = 2; start <= 10; ++start) {
    const std::vector<double> v = perturbed_start(c, 3, start);
    for (int K : {1, 7, 14}) EXPECT_EQ(v[static_cast<size_t>(K - 1)], c.start[static_cast<size_t>(K - 1)]);
  }
}

}  // namespace
}  // namespace vornfit
