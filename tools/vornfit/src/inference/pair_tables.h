// The observed tables of pairs of raters over the cases that both rated,
// for statistics that read every pair (agreement, bivariate residuals).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "model/rating_model.h"

namespace vornfit {

// The patterns' ratings kept rater by rater, each rater's in one run, so
// that the tables of many pairs read memory in order.
class PairTables {
 public:
  explicit PairTables(const RatingModel& m);
  // The table of raters a and b (from 1): the frequency of a in j and b in
  // k at [(j - 1) * categories + k - 1]. One thread at a time: the
  // counting cells are kept across the pairs.
  std::vector<double> table(int a, int b) const;

 private:
  static constexpr size_t kCopies = 4;
  const RatingModel& m_;
  size_t P_;
  std::vector<uint8_t> columns_;
  mutable std::vector<double> cells_;
};

// Calls `pair` with every pair of raters a < b in rater order and their
// table, as PairTables::table lays it out.
void for_each_pair_table(const RatingModel& m, const std::function<void(int a, int b, const std::vector<double>& table)>& pair);

}  // namespace vornfit
