#include "model/identification.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <random>
#include <set>

namespace vornfit {
namespace {

// Every possible pattern, the last rater's category changing fastest.
std::vector<std::vector<int>> all_patterns(const RatingModel& m) {
  std::vector<std::vector<int>> rows;
  std::vector<int> x(static_cast<size_t>(m.NITEM), 1);
  for (;;) {
    rows.push_back(x);
    int i = m.NITEM - 1;
    while (i >= 0 && x[static_cast<size_t>(i)] == m.NCAT) x[static_cast<size_t>(i--)] = 1;
    if (i < 0) return rows;
    ++x[static_cast<size_t>(i)];
  }
}

// The observed patterns, or a fixed-seed sample of `observed` of them, and
// `others` random patterns that were not observed.
std::vector<std::vector<int>> sampled_patterns(const RatingModel& m, size_t observed, size_t others) {
  std::mt19937_64 gen(1);
  std::vector<std::vector<int>> rows;
  if (m.patterns.size() <= observed)
    rows = m.patterns;
  else
    std::sample(m.patterns.begin(), m.patterns.end(), std::back_inserter(rows), observed, gen);
  std::set<std::vector<int>> seen(m.patterns.begin(), m.patterns.end());
  std::uniform_int_distribution<int> category(1, m.NCAT);
  for (size_t drawn = 0; drawn < others;) {
    std::vector<int> x(static_cast<size_t>(m.NITEM));
    for (int& v : x) v = category(gen);
    if (seen.insert(x).second) {
      rows.push_back(std::move(x));
      ++drawn;
    }
  }
  return rows;
}

}  // namespace

Identification identify(const RatingModel& m, const std::vector<double>& parm, const std::vector<int>& parameters) {
  const Eigen::Index n = static_cast<Eigen::Index>(parameters.size());
  Identification id;
  if (n == 0) {
    id.null_space = id.identified = Eigen::MatrixXd(0, 0);
    return id;
  }
  const bool every_pattern = m.possible_patterns() <= kAllPatternsLimit;
  const std::vector<std::vector<int>> rows =
      every_pattern ? all_patterns(m)
                    : sampled_patterns(m, static_cast<size_t>(kObservedRowsPerParameter) * parameters.size(),
                                       static_cast<size_t>(kSampledRowsPerParameter) * parameters.size());

  const RatingProbabilities r(m, parm, true);
  Eigen::MatrixXd J(static_cast<Eigen::Index>(rows.size()), n);
  std::vector<double> row(static_cast<size_t>(m.NPARM));
  Eigen::Index filled = 0;
  for (const std::vector<int>& x : rows) {
    std::fill(row.begin(), row.end(), 0.0);
    if (every_pattern) {
      r.add_pattern_gradient(x.data(), 1.0, row);
    } else if (!(r.add_log_gradient(x.data(), 1.0, row) > -std::numeric_limits<double>::infinity())) {
      continue;  // a pattern the model rules out has no score to give
    }
    for (Eigen::Index q = 0; q < n; ++q) J(filled, q) = row[static_cast<size_t>(parameters[static_cast<size_t>(q)] - 1)];
    ++filled;
  }
  J.conservativeResize(filled, n);
  // Unit columns, so that the parameters' units do not decide the rank.
  Eigen::VectorXd scale(n);
  for (Eigen::Index q = 0; q < n; ++q) {
    const double norm = J.col(q).norm();
    scale(q) = norm > 0 ? 1 / norm : 1;
    J.col(q) *= scale(q);
  }
  const Eigen::BDCSVD<Eigen::MatrixXd> svd(J, Eigen::ComputeFullV);
  const Eigen::VectorXd& s = svd.singularValues();
  const double tolerance = static_cast<double>(std::max(J.rows(), J.cols())) *
                           std::numeric_limits<double>::epsilon() * (s.size() > 0 ? s(0) : 0);
  for (Eigen::Index q = 0; q < s.size(); ++q) id.rank += s(q) > tolerance ? 1 : 0;

  // The null directions in the parameters' own units, then orthonormal
  // bases of them and of their complement.
  const Eigen::MatrixXd null_scaled = svd.matrixV().rightCols(n - id.rank);
  const Eigen::MatrixXd null_own = scale.asDiagonal() * null_scaled;
  Eigen::HouseholderQR<Eigen::MatrixXd> qr(null_own);
  const Eigen::MatrixXd Q = qr.householderQ() * Eigen::MatrixXd::Identity(n, n);
  id.null_space = Q.leftCols(n - id.rank);
  id.identified = Q.rightCols(id.rank);
  return id;
}

}  // namespace vornfit
