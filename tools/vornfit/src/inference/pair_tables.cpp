#include "inference/pair_tables.h"

#include <algorithm>

#include "base/design_limits.h"

namespace vornfit {

PairTables::PairTables(const RatingModel& m) : m_(m), P_(m.patterns.size()) {
  static_assert(kMostCategories <= UINT8_MAX);
  columns_.resize(static_cast<size_t>(m.NITEM) * P_);
  for (size_t p = 0; p < P_; ++p)
    for (size_t i = 0; i < static_cast<size_t>(m.NITEM); ++i) columns_[i * P_ + p] = static_cast<uint8_t>(m.patterns[p][i]);
}

// Counted over (J + 1)^2 cells, a missing rating (0) in row or column 0, so
// that the loop has no branch, and in kCopies tables taking the patterns in
// turn, so that a cell's additions need not wait on each other; the cells
// of given ratings are kept.
std::vector<double> PairTables::table(int a, int b) const {
  const size_t J = static_cast<size_t>(m_.NCAT), W = J + 1;
  cells_.assign(kCopies * W * W, 0.0);
  const uint8_t* x = &columns_[static_cast<size_t>(a - 1) * P_];
  const uint8_t* y = &columns_[static_cast<size_t>(b - 1) * P_];
  const double* f = m_.freq.data();
  double* c0 = cells_.data();
  size_t p = 0;
  for (; p + kCopies <= P_; p += kCopies)
    for (size_t c = 0; c < kCopies; ++c) c0[c * W * W + x[p + c] * W + y[p + c]] += f[p + c];
  for (; p < P_; ++p) c0[x[p] * W + y[p]] += f[p];
  std::vector<double> t(J * J, 0.0);
  for (size_t c = 0; c < kCopies; ++c)
    for (size_t j = 0; j < J; ++j)
      for (size_t k = 0; k < J; ++k) t[j * J + k] += cells_[c * W * W + (j + 1) * W + k + 1];
  return t;
}

void for_each_pair_table(const RatingModel& m, const std::function<void(int a, int b, const std::vector<double>& table)>& pair) {
  const PairTables tables(m);
  for (int a = 1; a <= m.NITEM; ++a)
    for (int b = a + 1; b <= m.NITEM; ++b) pair(a, b, tables.table(a, b));
}

}  // namespace vornfit
