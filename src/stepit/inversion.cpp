#include "stepit/inversion.h"

#include <cmath>

namespace vorn {
namespace {

constexpr double kDetHigh = 1e48;
constexpr double kDetLow = 1e-48;
// The factor turning natural logarithms into decimal ones, as the program
// stores it.
constexpr double kLog10Factor = 0.43421624472202547;

// The unused index with the largest |D(j, j)|, or 0 when all of them are 0.
int largest_pivot(const Matrix& D, int n, const bool* unused) {
  double largest = 0;
  int p = 0;
  for (int j = 1; j <= n; ++j) {
    if (unused[j] && fabsl(D[j][j]) > largest) {
      largest = (double)fabsl(D[j][j]);
      p = j;
    }
  }
  return p;
}

// One exchange step on pivot p: D = D + a b' over the lower triangle, with
// row and column p cleared first.
void exchange(Matrix& D, int n, int p, const bool* unused) {
  double a[MAXPARM + 1];
  double b[MAXPARM + 1];
  b[p] = (double)(1 / (LD)D[p][p]);
  D[p][p] = 0;
  a[p] = 1;
  for (int j = 1; j < p; ++j) {
    a[j] = D[p][j];
    b[j] = (double)((LD)D[p][j] * b[p]);
    if (unused[j]) b[j] = -b[j];
    D[p][j] = 0;
  }
  for (int j = p + 1; j <= n; ++j) {
    a[j] = unused[j] ? D[j][p] : -D[j][p];
    b[j] = (double)(-(LD)D[j][p] * b[p]);
    D[j][p] = 0;
  }
  for (int j = 1; j <= n; ++j) {
    for (int k = j; k <= n; ++k) D[k][j] = (double)((LD)D[k][j] + (LD)a[j] * b[k]);
  }
}

}  // namespace

Inversion invert_lower(Matrix& D, int n) {
  Inversion inv{false, 1, 0};
  bool unused[MAXPARM + 1];
  for (int j = 1; j <= n; ++j) unused[j] = true;
  for (int step = 1; step <= n; ++step) {
    const int p = largest_pivot(D, n, unused);
    if (p == 0) {
      inv.DET = 0;
      return inv;
    }
    unused[p] = false;
    if (inv.DET > kDetHigh || inv.DET < kDetLow) {
      inv.out_of_range = true;
      return inv;
    }
    inv.DET = (double)((LD)inv.DET * D[p][p]);
    inv.DETLOG = (double)((LD)inv.DETLOG + logl(fabsl(D[p][p])) * kLog10Factor);
    exchange(D, n, p, unused);
  }
  return inv;
}

}  // namespace vorn
