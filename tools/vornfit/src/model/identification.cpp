#include "model/identification.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <random>
#include <set>

#include "base/draws.h"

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
  Draws gen(1);  // the project's own draws, so that every library samples the same rows
  std::vector<std::vector<int>> rows;
  for (size_t k : gen.sample(m.patterns.size(), observed)) rows.push_back(m.patterns[k]);
  std::set<std::vector<int>> seen(m.patterns.begin(), m.patterns.end());
  for (size_t drawn = 0; drawn < others;) {
    std::vector<int> x(static_cast<size_t>(m.NITEM));
    for (int& v : x) v = 1 + static_cast<int>(gen.below(static_cast<uint64_t>(m.NCAT)));
    if (seen.insert(x).second) {
      rows.push_back(std::move(x));
      ++drawn;
    }
  }
  return rows;
}


// The Jacobian's rows: every possible pattern, or the sample above.
std::vector<std::vector<int>> jacobian_rows(const RatingModel& m, size_t parameters) {
  if (m.possible_patterns() <= kAllPatternsLimit) return all_patterns(m);
  return sampled_patterns(m, static_cast<size_t>(kObservedRowsPerParameter) * parameters,
                          static_cast<size_t>(kSampledRowsPerParameter) * parameters);
}

// d P(row) / d PARM(K) for the parameters asked for, rows divided by their
// probability when they are a sample.
Eigen::MatrixXd jacobian(const RatingModel& m, const std::vector<double>& parm, const std::vector<int>& parameters) {
  const Eigen::Index n = static_cast<Eigen::Index>(parameters.size());
  const bool every_pattern = m.possible_patterns() <= kAllPatternsLimit;
  const std::vector<std::vector<int>> rows = jacobian_rows(m, parameters.size());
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
  return J;
}

// An orthonormal basis of the span of the columns, by a rank-revealing QR
// of them scaled to unit length: a direction in the parameters' own units
// can be of any size.
Eigen::MatrixXd orthonormal_span(Eigen::MatrixXd A) {
  if (A.cols() == 0) return Eigen::MatrixXd(A.rows(), 0);
  for (Eigen::Index k = 0; k < A.cols(); ++k)
    if (const double norm = A.col(k).norm(); norm > 0) A.col(k) /= norm;
  Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(A);
  qr.setThreshold(1e-12);
  const Eigen::MatrixXd Q = qr.householderQ() * Eigen::MatrixXd::Identity(A.rows(), A.rows());
  return Q.leftCols(qr.rank());
}

// The orthonormal complement of an orthonormal basis B in n dimensions.
Eigen::MatrixXd complement(const Eigen::MatrixXd& B, Eigen::Index n) {
  if (B.cols() == 0) return Eigen::MatrixXd::Identity(n, n);
  Eigen::HouseholderQR<Eigen::MatrixXd> qr(B);
  const Eigen::MatrixXd Q = qr.householderQ() * Eigen::MatrixXd::Identity(n, n);
  return Q.rightCols(n - B.cols());
}

// The parts of an identification in the scaled coordinates of the
// Jacobian's columns: the rank and, when asked for, the right singular
// vectors (columns) of the directions left unseen.
struct ScaledRank {
  int rank = 0;
  Eigen::MatrixXd unseen;
};

// The SVD of A through the triangle of its QR, which has the same singular
// values and right singular vectors and is far smaller for a tall A.
ScaledRank scaled_rank(const Eigen::MatrixXd& A, double tolerance, bool with_directions) {
  ScaledRank out;
  if (A.cols() == 0) return out;
  Eigen::MatrixXd R;
  if (A.rows() > A.cols()) {
    Eigen::HouseholderQR<Eigen::MatrixXd> qr(A);
    R = qr.matrixQR().topRows(A.cols()).triangularView<Eigen::Upper>();
  } else {
    R = A;
  }
  const Eigen::BDCSVD<Eigen::MatrixXd> svd(R, with_directions ? Eigen::ComputeFullV : 0);
  const Eigen::VectorXd& s = svd.singularValues();
  const double least = tolerance * (s.size() > 0 ? s(0) : 0);
  for (Eigen::Index q = 0; q < s.size(); ++q) out.rank += s(q) > least ? 1 : 0;
  if (with_directions) out.unseen = svd.matrixV().rightCols(A.cols() - out.rank);
  return out;
}

bool held_fixed(const RatingModel& m, int K) {
  return std::find(m.held_fixed.begin(), m.held_fixed.end(), K) != m.held_fixed.end();
}

// The rank of J restricted to the complement of the invariances, with J's
// columns scaled to unit length; the directions it leaves unseen and the
// invariances, in the parameters' own units, when asked for.
struct Restricted {
  int rank = 0;
  Eigen::MatrixXd unseen;  // own units, not orthonormal
};
Restricted restricted_rank(const RatingModel& m, const std::vector<double>& parm, const std::vector<int>& parameters,
                           double tolerance, bool with_directions, const Eigen::MatrixXd& held) {
  const Eigen::Index n = static_cast<Eigen::Index>(parameters.size());
  Eigen::MatrixXd J = jacobian(m, parm, parameters);
  // Unit columns, so that the parameters' units do not decide the rank.
  Eigen::VectorXd scale(n);
  for (Eigen::Index q = 0; q < n; ++q) {
    const double norm = J.col(q).norm();
    scale(q) = norm > 0 ? 1 / norm : 1;
    J.col(q) *= scale(q);
  }
  // A direction v in own units is scale^-1 v in the scaled ones.
  const Eigen::MatrixXd fixed_own = invariances(m, parm, parameters);
  Eigen::MatrixXd fixed = fixed_own;
  if (held.cols() > 0) {
    fixed.resize(n, fixed_own.cols() + held.cols());
    fixed << fixed_own, held;
  }
  const Eigen::MatrixXd fixed_scaled = orthonormal_span(scale.cwiseInverse().asDiagonal() * fixed);
  const Eigen::MatrixXd C = complement(fixed_scaled, n);
  const ScaledRank s = scaled_rank(J * C, tolerance, with_directions);
  Restricted out;
  out.rank = s.rank;
  if (with_directions) {
    Eigen::MatrixXd unseen(n, fixed_scaled.cols() + s.unseen.cols());
    unseen << fixed_scaled, C * s.unseen;
    out.unseen = scale.asDiagonal() * unseen;
  }
  return out;
}

}  // namespace

Eigen::MatrixXd invariances(const RatingModel& m, const std::vector<double>& parm, const std::vector<int>& parameters) {
  const ModelPoint x = unpack(m, parm);
  const size_t P = static_cast<size_t>(m.NPARM);
  std::vector<std::vector<double>> fields;
  // Every class weight times the same factor.
  std::vector<double> weights(P, 0.0);
  for (int c = 1; c <= m.NCLASS; ++c) weights[static_cast<size_t>(m.weights() + c - 1)] = parm[static_cast<size_t>(m.weights() + c - 1)];
  fields.push_back(weights);
  // The origin: every location and threshold shifted alike.
  std::vector<double> origin(P, 0.0);
  for (int c = 1; c <= m.NCLASS; ++c) origin[static_cast<size_t>(m.locations() + c - 1)] = 1;
  for (int K = m.thresholds() + 1; K <= m.NPARM; ++K) origin[static_cast<size_t>(K - 1)] = 1;
  fields.push_back(origin);
  // The unit: locations, thresholds and biases stretched, errors shrunk.
  std::vector<double> unit(P, 0.0);
  for (int K = 1; K <= m.NPARM; ++K) {
    const Block b = m.block_of(K);
    const double v = parm[static_cast<size_t>(K - 1)];
    if (b == Block::location || b == Block::bias || b == Block::threshold) unit[static_cast<size_t>(K - 1)] = v;
    if (b == Block::error) unit[static_cast<size_t>(K - 1)] = -v;
  }
  fields.push_back(unit);
  // One class, every rater its own thresholds and error: each rater's own
  // unit about the one location.
  if (m.NCLASS == 1 && m.KTHRES == 0 && m.NALPHA == m.NITEM) {
    const double lambda = x.location[0];
    for (int i = 1; i <= m.NITEM; ++i) {
      std::vector<double> own(P, 0.0);
      own[static_cast<size_t>(m.errors() + i - 1)] = -parm[static_cast<size_t>(m.errors() + i - 1)];
      for (int j = 2; j <= m.NCAT; ++j) {
        const int K = m.thresholds() + (i - 1) * (m.NCAT - 1) + j - 1;
        own[static_cast<size_t>(K - 1)] = parm[static_cast<size_t>(K - 1)] - lambda;
      }
      fields.push_back(own);
    }
  }
  // Only those that move no parameter outside the ones asked for.
  std::vector<bool> asked(P + 1, false);
  for (int K : parameters) asked[static_cast<size_t>(K)] = true;
  std::vector<const std::vector<double>*> kept;
  for (const std::vector<double>& f : fields) {
    bool inside = true;
    for (int K = 1; K <= m.NPARM; ++K) inside = inside && (asked[static_cast<size_t>(K)] || f[static_cast<size_t>(K - 1)] == 0);
    if (inside) kept.push_back(&f);
  }
  Eigen::MatrixXd V(static_cast<Eigen::Index>(parameters.size()), static_cast<Eigen::Index>(kept.size()));
  for (size_t k = 0; k < kept.size(); ++k)
    for (size_t q = 0; q < parameters.size(); ++q)
      V(static_cast<Eigen::Index>(q), static_cast<Eigen::Index>(k)) = (*kept[k])[static_cast<size_t>(parameters[q] - 1)];
  return V;
}

Identification identify(const RatingModel& m, const std::vector<double>& parm, const std::vector<int>& parameters,
                        const Eigen::MatrixXd& held, double tolerance) {
  const Eigen::Index n = static_cast<Eigen::Index>(parameters.size());
  Identification id;
  if (n == 0) {
    id.null_space = id.identified = Eigen::MatrixXd(0, 0);
    return id;
  }
  const Restricted r = restricted_rank(m, parm, parameters, tolerance, true, held);
  id.rank = r.rank;
  // Orthonormal bases of the unseen directions and of their complement.
  const Eigen::MatrixXd unseen = orthonormal_span(r.unseen);
  id.null_space = unseen;
  id.identified = complement(unseen, n);
  return id;
}

std::vector<double> interior_point(const RatingModel& m, const std::vector<double>& parm, uint64_t seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> jitter(-1, 1);
  std::vector<double> x = parm;
  auto set = [&](int K, double v) {
    if (!held_fixed(m, K)) x[static_cast<size_t>(K - 1)] = v;
  };
  const int C = m.NCLASS;
  for (int c = 1; c <= C; ++c) {
    const double spacing = C == 1 ? 1.0 : 2.0 / (C - 1);
    set(m.locations() + c, (C == 1 ? 0.0 : -1 + (c - 1) * spacing) + 0.2 * spacing * jitter(gen));
  }
  for (int c = 1; c <= C; ++c) set(m.weights() + c, 1 + 0.3 * jitter(gen));
  for (int a = 1; a <= m.NALPHA; ++a) set(m.errors() + a, std::exp(0.3 * jitter(gen)));
  for (int i = 1; i <= m.NBIAS; ++i) set(m.biases() + i, 0.2 * jitter(gen));
  const int per_set = m.NCAT - 1;
  const double spacing = per_set == 1 ? 1.0 : 3.0 / (per_set - 1);
  for (int t = 1; t <= m.NTSET; ++t)
    for (int j = 0; j < per_set; ++j)
      set(m.thresholds() + (t - 1) * per_set + j + 1, (per_set == 1 ? 0.0 : -1.5 + j * spacing) + 0.2 * spacing * jitter(gen));
  return x;
}

int model_dimension(const RatingModel& m, const std::vector<double>& parm) {
  const std::vector<int> free = m.free_parameters();
  if (free.empty()) return 0;
  int dimension = 0;
  for (uint64_t seed = 1; seed <= static_cast<uint64_t>(kInteriorPoints); ++seed)
    dimension = std::max(dimension,
                         restricted_rank(m, interior_point(m, parm, seed), free, kGenericTolerance, false, {}).rank);
  return dimension;
}

}  // namespace vornfit
