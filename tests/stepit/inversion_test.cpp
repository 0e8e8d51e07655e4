// The pivoted inversion of a symmetric matrix held in its lower triangle.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "stepit/inversion.h"

namespace vorn {
namespace {

// make_unique value-initialises the wrapper, so elements that a test does not set start at 0.
struct Storage {
  Matrix d;
};

// The matrix on the heap with 1-based access. `s` must be declared before `d`, because members are
// initialised in that order and `d` refers into the storage.
struct LowerTriangle {
  std::unique_ptr<Storage> s = std::make_unique<Storage>();
  Matrix& d = s->d;
  double& operator()(int k, int j) { return d[k][j]; }
};

TEST(InvertLower, GeneralSymmetricMatrix) {
  const double a[4][4] = {{}, {0, 4, 2, 0.5}, {0, 2, 5, 1}, {0, 0.5, 1, 3}};
  LowerTriangle m;
  for (int k = 1; k <= 3; ++k) {
    for (int j = 1; j <= k; ++j) m(k, j) = a[k][j];
  }
  const Inversion inv = invert_lower(m.d, 3);
  ASSERT_FALSE(inv.out_of_range);
  // Expansion along the first row: 56 - 11 - 0.25 = 44.75.
  EXPECT_NEAR(inv.DET, 4 * (15 - 1) - 2 * (6 - 0.5) + 0.5 * (2 - 2.5), 1e-12);
  EXPECT_NEAR(inv.DETLOG, std::log(inv.DET) * 0.43421624472202547, 1e-14);
  // Only the lower triangle holds the inverse, so an element above the diagonal is read from its
  // mirror position.
  auto inverse = [&](int i, int j) { return i >= j ? m(i, j) : m(j, i); };
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) {
      double s = 0;
      for (int k = 1; k <= 3; ++k) s += a[i][k] * inverse(k, j);
      EXPECT_NEAR(s, i == j ? 1 : 0, 1e-14) << i << "," << j;
    }
  }
}

TEST(InvertLower, DiagonalMatrixPivotsOnTheLargestFirst) {
  LowerTriangle m;
  m(1, 1) = 2;
  m(2, 2) = 8;
  m(3, 3) = 0.5;
  const Inversion inv = invert_lower(m.d, 3);
  EXPECT_EQ(inv.DET, 8);
  EXPECT_EQ(m(1, 1), 0.5);
  EXPECT_EQ(m(2, 2), 0.125);
  EXPECT_EQ(m(3, 3), 2);
  EXPECT_EQ(m(2, 1), 0);
}

TEST(InvertLower, NoNonZeroPivotLeftMeansASingularMatrix) {
  LowerTriangle m;
  m(1, 1) = 1;
  // The rows are equal, so eliminating with the first pivot leaves 1 - 1·1 = 0. This is reported
  // by DET = 0, separately from out_of_range.
  m(2, 1) = 1;
  m(2, 2) = 1;
  const Inversion inv = invert_lower(m.d, 2);
  EXPECT_FALSE(inv.out_of_range);
  EXPECT_EQ(inv.DET, 0);
}

TEST(InvertLower, RunningDeterminantOutOfRangeStopsBeforeThePivot) {
  LowerTriangle m;
  // Two pivots bring the running determinant to 1e50, and DET keeps that partial product when the
  // inversion stops.
  for (int i = 1; i <= 3; ++i) m(i, i) = 1e25;
  const Inversion inv = invert_lower(m.d, 3);
  EXPECT_TRUE(inv.out_of_range);
  EXPECT_DOUBLE_EQ(inv.DET, 1e50);
  EXPECT_EQ(m(3, 3), 1e25);  // the third pivot was not taken
}

}  // namespace
}  // namespace vorn
