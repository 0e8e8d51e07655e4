// Groups of cases drawn from a 2-class model of 4 raters and 3 categories,
// with each group's class probabilities and a shift of its thresholds of
// its own, for the tests of models of groups and of what they report.
#pragma once

#include <Eigen/Dense>
#include <string>
#include <vector>

#include "data/pattern_table.h"
#include "inference/simulation.h"
#include "model/group_likelihood.h"

namespace vornfit::testing {

inline constexpr ModelSwitches kGroupDesign{2, 0, 0, 0};  // 2 classes, each rater its own thresholds and error

// 4 raters, 3 categories: locations, weights, errors, thresholds.
inline std::vector<double> truth(double weight, double shift) {
  std::vector<double> parm{-1.2, 1.0, weight, 1 - weight};
  for (int i = 0; i < 4; ++i) parm.push_back(1.1 - 0.1 * i);
  for (int i = 0; i < 4; ++i) parm.insert(parm.end(), {-0.7 + 0.1 * i + shift, 0.6 - 0.05 * i + shift});
  return parm;
}

// Cases of one group drawn from the model at `parm`.
inline PatternTable draw(const std::vector<double>& parm, long N, uint64_t seed) {
  RatingModel cases;
  cases.NITEM = 4;
  cases.NCAT = 3;
  cases.patterns = {{1, 1, 1, 1}};
  cases.freq = {static_cast<double>(N)};
  cases.N = static_cast<double>(N);
  return simulate_table(with_design(cases, kGroupDesign), parm, seed, 0);
}

// The groups' tables as rows of cases, group by group.
struct Stacked {
  std::vector<std::vector<int>> patterns;
  std::vector<size_t> group_of;
  std::vector<double> weights;
};
inline Stacked stacked(const std::vector<PatternTable>& tables) {
  Stacked s;
  for (size_t g = 0; g < tables.size(); ++g)
    for (size_t k = 0; k < tables[g].patterns.size(); ++k) {
      s.patterns.push_back(tables[g].patterns[k]);
      s.group_of.push_back(g);
      s.weights.push_back(static_cast<double>(tables[g].freq[k]));
    }
  return s;
}

inline std::vector<RatingModel> groups_of(const std::vector<PatternTable>& tables) {
  const Stacked s = stacked(tables);
  std::vector<std::string> levels;
  for (size_t g = 0; g < tables.size(); ++g) levels.push_back("g" + std::to_string(g + 1));
  return with_group_design(group_rows(4, 3, s.patterns, s.group_of, "group", levels, s.weights), kGroupDesign);
}

inline std::vector<PatternTable> three_groups(double shift) {
  return {draw(truth(0.5, 0), 300, 1), draw(truth(0.3, shift), 250, 2), draw(truth(0.7, 0), 200, 3)};
}

// The inverse of -d2 LL by central differences of the LL at x, over
// `moved`: each a set of free entries moved together.
inline Eigen::MatrixXd difference_covariance(GroupedKernel& kernel, const std::vector<double>& x,
                                             const std::vector<std::vector<size_t>>& moved) {
  auto LL = [&](size_t a, double ha, size_t b, double hb) {
    std::vector<double> y = x;
    for (size_t k : moved[a]) y[k] += ha;
    for (size_t k : moved[b]) y[k] += hb;
    return kernel.loglikelihood(y);
  };
  const Eigen::Index n = static_cast<Eigen::Index>(moved.size());
  Eigen::MatrixXd H(n, n);
  const double h = 1e-4;
  for (Eigen::Index a = 0; a < n; ++a)
    for (Eigen::Index b = 0; b < n; ++b) {
      const size_t i = static_cast<size_t>(a), j = static_cast<size_t>(b);
      H(a, b) = -(LL(i, h, j, h) - LL(i, h, j, -h) - LL(i, -h, j, h) + LL(i, -h, j, -h)) / (4 * h * h);
    }
  return H.inverse();
}

}  // namespace vornfit::testing
