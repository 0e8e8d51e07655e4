// The error matrix from second differences of small known functions at their
// base point, with increments chosen so that every probe is exact.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "stepit/error_matrix.h"
#include "shown_lines.h"

namespace vorn {
namespace {

// Σ weight(i)·x(i)²
struct Separable {
  std::vector<double> weight;  // weight[i - 1] for x(i)

  // Sums in long double and rounds once, on storing FVAL. Each call adds to NEVAL, which the tests
  // rely on for their evaluation counts. The second derivatives are 2·weight(i) on the diagonal
  // and 0 elsewhere, so weight needs at least NPARM entries.
  void operator()(RunState& s) const {
    LD f = 0;
    for (int i = 1; i <= s.NPARM; ++i) f += weight[i - 1] * (LD)s.PARM[i] * s.PARM[i];
    s.FVAL = (double)f;
    ++s.NEVAL;
  }
};

// x1² + x1·x2 + x2²: D = [[2, 1], [1, 2]].
void coupled(RunState& s) {
  const LD x = s.PARM[1];
  const LD y = s.PARM[2];
  s.FVAL = (double)(x * x + x * y + y * y);
  ++s.NEVAL;
}

// x1²/2 + x1·x2: D = [[1, 1], [1, 0]], whose inverse has a zero diagonal element.
void saddle(RunState& s) {
  const LD x = s.PARM[1];
  const LD y = s.PARM[2];
  s.FVAL = (double)(x * x / 2 + x * y);
  ++s.NEVAL;
}

std::vector<std::string> blanks(int n) { return std::vector<std::string>(n, ""); }

void append(std::vector<std::string>& to, const std::vector<std::string>& lines) {
  to.insert(to.end(), lines.begin(), lines.end());
}

// Expected whenever an element of the second derivative matrix is exactly 0, so every Separable
// function of two or more parameters brings it up, also with KTRACE at -1.
const std::vector<std::string> kZeroes = {
    "", "", "", "",
    "THE ABOVE MATRIX CONTAINS ONE OR MORE ZEROES.  A LARGER VALUE OF 'MATRIX' SHOULD BE TRIED, TO SEE IF THEY ARE "
    "LEGITIMATE. "};
const std::vector<std::string> kOverflow = {"", "", "", "ETERMINANT COMPUTATION WILL CAUSE OVERFLOW."};
const std::vector<std::string> kNegativeDefinite = {
    "", "", "", "", "ERROR MATRIX IS NEGATIVE DEFINITE.  MATRIX SHOULD   PROBABLY BE DECREASED."};

// The block written for one diagonal element of the error matrix that is zero or negative. `value`
// is the element as printed in 10 columns with 8 decimals, or asterisks if it does not fit.
std::vector<std::string> negative_error(const std::string& value) {
  return {"", "", "", "NEGATIVE OR ZERO MEAN SQUARE ERROR ENCOUNTERED...   " + value,
          "'MATRIX' SHOULD PROBABLY BE DECREASED.", "", "", ""};
}

class ErrorMatrix : public ::testing::Test {
 protected:
  // Base point 0 for every parameter, increments h, MATRIX 100 (factor 1).
  void base(std::vector<double> h) {
    st->NPARM = static_cast<int>(h.size());
    st->MATRIX = 100;
    for (int i = 1; i <= st->NPARM; ++i) w->CURSTP[i] = h[i - 1];
  }

  std::vector<std::string> lines() const { return shown_lines(st->io.console); }

  std::unique_ptr<RunState> st = std::make_unique<RunState>();
  std::unique_ptr<SearchState> w = std::make_unique<SearchState>();
};

TEST_F(ErrorMatrix, DiagonalMatrixGivesStandardErrorsAndZeroCorrelations) {
  // The negative increment checks that only the size counts: it is printed, and later stored, as
  // 0.25.
  base({0.5, -0.25, 1});
  // Evaluations counted before the call. The closing line must show them together with the 18 made
  // here, 7 + 18 = 25.
  w->NFCALL = 7;
  error_matrix(*st, *w, Separable{{1, 4, 0.25}});

  std::vector<std::string> expected = {
      "IZES OF INCREMENTS TO BE USED BELOW....", "", "   0.50000    0.25000    1.00000",
      "", "MATRIX OF THE SECOND PARTIAL DERIVATIVES....", "",
      "", "   2.00000",
      "", "   0.00000    8.00000",
      "", "   0.00000    0.00000    0.50000",
  };
  append(expected, kZeroes);  // the off-diagonal elements are exactly 0
  // The determinant 2·8·0.5 = 8, then ln 8 times the factor 0.43421624472202547 that the inversion
  // applies.
  append(expected, {"", "   8.00000             0.90293"});
  append(expected, blanks(5));
  append(expected, {"STANDARD ERRORS....", "", "   1.00000    0.50000    2.00000"});
  append(expected, blanks(5));
  append(expected, {"LOWER TRIANGLE OF THE CORRELATION MATRIX....", "", "", "   0.00000", "",
                    "   0.00000    0.00000", "", "   25 FUNCTION COMPUTATIONS "});
  EXPECT_EQ(lines(), expected);

  // The error matrix is twice the inverse of D: diag(2, 8, 0.5) inverts to diag(0.5, 0.125, 2),
  // which doubles to 1, 0.25 and 4. Row and column 0 are padding for the 1-based indices.
  const double E[4][4] = {{}, {0, 1, 0, 0}, {0, 0, 0.25, 0}, {0, 0, 0, 4}};
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(st->SMAT[i][j], E[i][j]) << i << "," << j;
    EXPECT_EQ(st->PARM[i], 0);
  }
  // The cost is 2·n² evaluations for n parameters, 18 for three and 8 for two.
  EXPECT_EQ(st->NEVAL, 2 * 3 * 3);
  EXPECT_EQ(w->CURSTP[2], 0.25);  // the increments replace the steps
}

TEST_F(ErrorMatrix, CoupledMatrixIsInvertedIntoTheFullErrorMatrix) {
  base({1, 1});
  error_matrix(*st, *w, coupled);
  // The inverse of [[2, 1], [1, 2]] is [[2, -1], [-1, 2]] / 3, and the error matrix is twice that.
  EXPECT_NEAR(st->SMAT[1][1], 4.0 / 3, 1e-15);
  EXPECT_NEAR(st->SMAT[2][2], 4.0 / 3, 1e-15);
  EXPECT_NEAR(st->SMAT[2][1], -2.0 / 3, 1e-15);
  // The result is mirrored into the upper triangle, so callers may read either half.
  EXPECT_EQ(st->SMAT[1][2], st->SMAT[2][1]);
  const auto got = lines();
  EXPECT_EQ(count_lines(got, "   1.15470    1.15470"), 1);  // sqrt(4/3)
  // The correlation is the covariance over both standard errors: (-2/3) / (4/3) = -0.5.
  EXPECT_EQ(count_lines(got, "  -0.50000"), 1);
}

TEST_F(ErrorMatrix, ZeroStandardErrorShowsItsCorrelationAsZero) {
  base({1, 1});
  error_matrix(*st, *w, saddle);
  std::vector<std::string> expected = {
      "IZES OF INCREMENTS TO BE USED BELOW....", "", "   1.00000    1.00000",
      "", "MATRIX OF THE SECOND PARTIAL DERIVATIVES....", "",
      "", "   1.00000",
      "", "   1.00000    0.00000",
  };
  // The zero is the second diagonal element of D, since the function has no x2² term.
  append(expected, kZeroes);
  append(expected, kNegativeDefinite);  // the determinant is -1
  append(expected, {"", "  -1.00000             0.00000"});
  // Twice the inverse is [[0, 2], [2, -2]]. Both diagonal elements are reported and the output
  // still goes on to the standard errors.
  append(expected, negative_error("0.00000000"));
  append(expected, negative_error("**********"));  // -2 needs 11 columns
  append(expected, blanks(5));
  // A negative element gives the root of its size with the sign kept: -2 shows as -1.41421.
  append(expected, {"STANDARD ERRORS....", "", "   0.00000   -1.41421"});
  append(expected, blanks(5));
  append(expected, {"LOWER TRIANGLE OF THE CORRELATION MATRIX....", "", "", "   0.00000", "",
                    "    8 FUNCTION COMPUTATIONS "});
  EXPECT_EQ(lines(), expected);
}

TEST_F(ErrorMatrix, BelowLevelZeroARegularMatrixWritesNothing) {
  st->KTRACE = -1;
  // No element of this D is zero, so not even the warning about zeroes, which ignores the level,
  // is due.
  base({1, 1});
  error_matrix(*st, *w, coupled);
  EXPECT_TRUE(st->io.console.bytes().empty());
  EXPECT_NEAR(st->SMAT[2][1], -2.0 / 3, 1e-15);
}

TEST_F(ErrorMatrix, SingularMatrixEndsWithTheCountAtEveryLevel) {
  st->KTRACE = -1;
  base({1, 1});
  // D is diag(2, 0): after the first pivot nothing but 0 is left to pivot on.
  error_matrix(*st, *w, Separable{{1, 0}});  // flat in x2
  std::vector<std::string> expected = kZeroes;
  append(expected, {"", "", "", "", "ERROR MATRIX IS SINGULAR.  'MATRIX' SHOULD PROBABLY BE INCREASED. "});
  append(expected, blanks(5));
  append(expected, {"", "    8 FUNCTION COMPUTATIONS "});
  EXPECT_EQ(lines(), expected);
}

TEST_F(ErrorMatrix, DeterminantRangeIsCheckedBeforeEachPivot) {
  struct Case {
    const char* name;
    std::vector<double> weights;  // D = 2·weights on the diagonal
    std::vector<std::string> tail;
  } cases[] = {
      {"above 1e48 before the third pivot", {1e30, 1e30, 1e30}, kOverflow},
      {"below 1e-48 before the second pivot", {1e-50, 1e-50}, kOverflow},
      {"negative before the last pivot", {-4, 1}, kOverflow},
      {"negative at the last pivot", {4, -1}, [] {
         std::vector<std::string> t = kNegativeDefinite;
         append(t, negative_error("**********"));
         return t;
       }()},
  };
  for (const auto& c : cases) {
    // A call changes the steps, the counts and the console, so each case needs new state, set up
    // before base() writes to it.
    st = std::make_unique<RunState>();
    w = std::make_unique<SearchState>();
    st->KTRACE = -1;
    const Separable separable{c.weights};
    base(std::vector<double>(c.weights.size(), 1.0));
    error_matrix(*st, *w, separable);
    std::vector<std::string> expected = kZeroes;
    append(expected, c.tail);
    EXPECT_EQ(lines(), expected) << c.name;
  }
}

TEST_F(ErrorMatrix, IncrementsScaleTheFinalStepsByAPowerOfTen) {
  struct Case {
    int matrix;
    double step, increment;
  } cases[] = {{105, 2.5e-9, 2.5e-4}, {100, -3, 3}, {150, 1, 1e50}, {50, 1, 1e-50}, {98, 4, 0.04}};
  for (const auto& c : cases) {
    st = std::make_unique<RunState>();
    w = std::make_unique<SearchState>();
    st->KTRACE = -1;
    st->NPARM = 1;
    st->MATRIX = c.matrix;
    w->CURSTP[1] = c.step;
    error_matrix(*st, *w, Separable{{1}});
    EXPECT_DOUBLE_EQ(w->CURSTP[1], c.increment) << c.matrix;
  }
}

}  // namespace
}  // namespace vorn
