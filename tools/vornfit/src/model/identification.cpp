#include "model/identification.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <set>

#include "base/draws.h"
#include "model/complement.h"

namespace vornfit {
namespace {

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


// d ln P(row) / d PARM(K) for the parameters asked for, over the sample
// above: the rows of J divided by their probability.
Eigen::MatrixXd sampled_jacobian(const RatingModel& m, const std::vector<double>& parm, const std::vector<int>& parameters) {
  const Eigen::Index n = static_cast<Eigen::Index>(parameters.size());
  const std::vector<std::vector<int>> rows =
      sampled_patterns(m, static_cast<size_t>(kObservedRowsPerParameter) * parameters.size(),
                       static_cast<size_t>(kSampledRowsPerParameter) * parameters.size());
  const RatingProbabilities r(m, parm, true);
  Eigen::MatrixXd J(static_cast<Eigen::Index>(rows.size()), n);
  std::vector<double> row(static_cast<size_t>(m.NPARM));
  Eigen::Index filled = 0;
  for (const std::vector<int>& x : rows) {
    std::fill(row.begin(), row.end(), 0.0);
    // A pattern the model rules out has no score to give.
    if (!(r.add_log_gradient(x.data(), 1.0, row) > -std::numeric_limits<double>::infinity())) continue;
    for (Eigen::Index q = 0; q < n; ++q) J(filled, q) = row[static_cast<size_t>(parameters[static_cast<size_t>(q)] - 1)];
    ++filled;
  }
  J.conservativeResize(filled, n);
  return J;
}

// J'J over every possible pattern, with no row of J made, over the
// columns of `parameters` (in their order): P(x) is a sum over classes of
// pi_c times a product over raters, and so is each of its derivatives, so
// an entry of J'J is a sum over pairs of classes (c, d) of products over
// raters of sums over one rater's categories. Rater by rater, for one pair:
// s = the product of S_i = sum_j p_ic(j) p_id(j) so far, u and v the
// derivatives taken in class c or d by one rater so far (the others
// contributing S), W those taken by one rater in each. Each entry is made
// alone, so leaving the other parameters out changes none.
Eigen::MatrixXd all_patterns_gram(const RatingModel& m, const std::vector<double>& parm, const std::vector<int>& parameters) {
  const RatingProbabilities r(m, parm, true);
  const Eigen::Index n = static_cast<Eigen::Index>(parameters.size());
  // The column of parameter K at [K - 1]; -1 for one left out.
  std::vector<Eigen::Index> column(static_cast<size_t>(m.NPARM), -1);
  for (Eigen::Index q = 0; q < n; ++q) column[static_cast<size_t>(parameters[static_cast<size_t>(q)] - 1)] = q;
  Eigen::MatrixXd G = Eigen::MatrixXd::Zero(n, n), W(n, n);
  Eigen::VectorXd u(n), v(n), a(n), b(n), weight_c(n), weight_d(n);
  auto weight_partials = [&](int c, Eigen::VectorXd& w) {
    w.setZero();
    for (int k = 1; k <= m.NCLASS; ++k)
      if (const Eigen::Index q = column[static_cast<size_t>(m.weights() + k - 1)]; q >= 0) w(q) = r.prob_partial(c, k);
  };
  for (int c = 1; c <= m.NCLASS; ++c)
    for (int d = 1; d <= m.NCLASS; ++d) {
      double s = 1;
      u.setZero(), v.setZero(), W.setZero();
      for (int i = 1; i <= m.NITEM; ++i) {
        double S = 0;
        a.setZero(), b.setZero();
        for (int j = 1; j <= m.NCAT; ++j) {
          S += r.p(i, c, j) * r.p(i, d, j);
          for (const Partial& g : r.partials(i, c, j))
            if (const Eigen::Index q = column[static_cast<size_t>(g.K - 1)]; q >= 0) a(q) += g.d * r.p(i, d, j);
          for (const Partial& g : r.partials(i, d, j))
            if (const Eigen::Index q = column[static_cast<size_t>(g.K - 1)]; q >= 0) b(q) += r.p(i, c, j) * g.d;
        }
        W *= S;
        W.noalias() += u * b.transpose() + a * v.transpose();
        for (int j = 1; j <= m.NCAT; ++j)
          for (const Partial& g : r.partials(i, c, j))
            if (const Eigen::Index q = column[static_cast<size_t>(g.K - 1)]; q >= 0)
              for (const Partial& h : r.partials(i, d, j))
                if (const Eigen::Index t = column[static_cast<size_t>(h.K - 1)]; t >= 0) W(q, t) += s * g.d * h.d;
        u = u * S + s * a;
        v = v * S + s * b;
        s *= S;
      }
      weight_partials(c, weight_c);
      weight_partials(d, weight_d);
      const double pc = r.prob(c), pd = r.prob(d);
      G.noalias() += pc * pd * W + (pc * u) * weight_d.transpose() + weight_c * (pd * v).transpose() +
                     s * weight_c * weight_d.transpose();
    }
  return G;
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

// The parts of an identification in the scaled coordinates of the
// Jacobian's columns: the rank and, when asked for, the right singular
// vectors (columns) of the directions left unseen.
struct ScaledRank {
  int rank = 0;
  Eigen::MatrixXd unseen;
};

// The count of values above `least`.
int count_above(const Eigen::VectorXd& v, double least) {
  return static_cast<int>((v.array() > least).count());
}

// The SVD of A through the triangle of its QR, which has the same singular
// values and right singular vectors and is far smaller for a tall A. The
// singular vectors are only made when some direction is left unseen.
ScaledRank scaled_rank(const Eigen::Ref<const Eigen::MatrixXd>& A, double tolerance, bool with_directions) {
  ScaledRank out;
  if (A.cols() == 0) return out;
  Eigen::MatrixXd R;
  if (A.rows() > A.cols()) {
    Eigen::HouseholderQR<Eigen::MatrixXd> qr(A);
    R = qr.matrixQR().topRows(A.cols()).triangularView<Eigen::Upper>();
  } else {
    R = A;
  }
  Eigen::BDCSVD<Eigen::MatrixXd> svd(R, 0);
  auto rank = [&] { return count_above(svd.singularValues(), tolerance * svd.singularValues()(0)); };
  out.rank = rank();
  if (!with_directions) return out;
  if (out.rank == A.cols()) {
    out.unseen = Eigen::MatrixXd(A.cols(), 0);
    return out;
  }
  svd.compute(R, Eigen::ComputeFullV);
  out.rank = rank();
  out.unseen = svd.matrixV().rightCols(A.cols() - out.rank);
  return out;
}

// The same from A'A, whose eigenvalues are the squares of A's singular
// values and whose eigenvectors are its right singular vectors. Squares
// below kGramRounding of the largest are rounding of A'A's sums.
ScaledRank gram_rank(const Eigen::MatrixXd& AtA, double tolerance, bool with_directions) {
  ScaledRank out;
  if (AtA.cols() == 0) return out;
  const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eig(AtA, with_directions ? Eigen::ComputeEigenvectors
                                                                                 : Eigen::EigenvaluesOnly);
  const Eigen::VectorXd& e = eig.eigenvalues();  // rising
  out.rank = count_above(e, std::fmax(tolerance * tolerance, kGramRounding) * e(e.size() - 1));
  if (with_directions) out.unseen = eig.eigenvectors().leftCols(AtA.cols() - out.rank);
  return out;
}

// Whether A is sure to have every singular value above `tolerance` times
// the largest, judged from (the lower triangle of) A'A alone: its Cholesky
// factor exists and Higham's estimate of its reciprocal condition number in
// the 1-norm stands 100 n above the squared tolerance (or the rounding of
// A'A, kGramRounding). The 1-norm's condition number is within a factor n
// of the 2-norm's, the estimate within a few of it. Most fits are of full
// rank, and this settles them at a fraction of an SVD's cost.
bool surely_full(const Eigen::MatrixXd& AtA, double tolerance) {
  if (AtA.cols() == 0) return true;
  const Eigen::LLT<Eigen::MatrixXd> llt(AtA);
  const double margin = 100.0 * static_cast<double>(AtA.cols());
  return llt.info() == Eigen::Success && llt.rcond() > margin * std::fmax(tolerance * tolerance, kGramRounding);
}

ScaledRank full_rank(Eigen::Index n) { return {static_cast<int>(n), Eigen::MatrixXd(n, 0)}; }

bool held_fixed(const RatingModel& m, int K) {
  return std::find(m.held_fixed.begin(), m.held_fixed.end(), K) != m.held_fixed.end();
}

// The rank of J restricted to the complement of the invariances, with J's
// columns scaled to unit length; the directions it leaves unseen and the
// invariances, in the parameters' own units, when asked for.
struct Restricted {
  int rank = 0;
  int most = 0;  // the rank it would have if every direction outside the invariances were seen
  Eigen::MatrixXd unseen;  // own units, not orthonormal
};
// The lower triangle of A'A, a block of kColumnsPerPiece columns a piece,
// each from its diagonal down.
Eigen::MatrixXd lower_gram(const Eigen::Ref<const Eigen::MatrixXd>& A, const PieceRunner& run) {
  const Eigen::Index n = A.cols();
  Eigen::MatrixXd G = Eigen::MatrixXd::Zero(n, n);
  auto piece = [&](int k) {
    const Eigen::Index first = k * kColumnsPerPiece, width = std::min(kColumnsPerPiece, n - first);
    G.block(first, first, n - first, width).noalias() = A.rightCols(n - first).transpose() * A.middleCols(first, width);
  };
  const int pieces = static_cast<int>((n + kColumnsPerPiece - 1) / kColumnsPerPiece);
  if (run) run(pieces, piece);
  else for (int k = 0; k < pieces; ++k) piece(k);
  return G;
}

Restricted restricted_rank(const RatingModel& m, const std::vector<double>& parm, const std::vector<int>& parameters,
                           double tolerance, bool with_directions, const Eigen::MatrixXd& held, const PieceRunner& run) {
  const Eigen::Index n = static_cast<Eigen::Index>(parameters.size());
  // J'J over every possible pattern when they are few enough, else the
  // sampled rows themselves.
  const bool every_pattern = m.possible_patterns() <= kAllPatternsLimit;
  Eigen::MatrixXd J, JtJ(n, n);
  if (every_pattern) {
    JtJ = all_patterns_gram(m, parm, parameters);
  } else {
    J = sampled_jacobian(m, parm, parameters);
  }
  // Unit columns, so that the parameters' units do not decide the rank.
  Eigen::VectorXd scale(n);
  for (Eigen::Index q = 0; q < n; ++q) {
    const double norm = every_pattern ? std::sqrt(std::fmax(JtJ(q, q), 0.0)) : J.col(q).norm();
    scale(q) = norm > 0 ? 1 / norm : 1;
  }
  // A direction v in own units is scale^-1 v in the scaled ones.
  const Eigen::MatrixXd fixed_own = invariances(m, parm, parameters);
  Eigen::MatrixXd fixed = fixed_own;
  if (held.cols() > 0) {
    fixed.resize(n, fixed_own.cols() + held.cols());
    fixed << fixed_own, held;
  }
  const Eigen::MatrixXd fixed_scaled = orthonormal_span(scale.cwiseInverse().asDiagonal() * fixed);
  const Complement C(fixed_scaled);
  ScaledRank s;
  if (every_pattern) {
    const Eigen::MatrixXd G = C.around(scale.asDiagonal() * JtJ * scale.asDiagonal());
    s = surely_full(G, tolerance) ? full_rank(G.cols()) : gram_rank(G, tolerance, with_directions);
  } else {
    J.array().rowwise() *= scale.transpose().array();
    const Eigen::Ref<const Eigen::MatrixXd> A = C.right_of(J);
    s = surely_full(lower_gram(A, run), tolerance) ? full_rank(A.cols()) : scaled_rank(A, tolerance, with_directions);
  }
  Restricted out;
  out.rank = s.rank;
  out.most = static_cast<int>(n - fixed_scaled.cols());
  if (with_directions) {
    Eigen::MatrixXd unseen(n, fixed_scaled.cols() + s.unseen.cols());
    unseen << fixed_scaled, C.times(s.unseen);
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
                        const Eigen::MatrixXd& held, double tolerance, const PieceRunner& run) {
  const Eigen::Index n = static_cast<Eigen::Index>(parameters.size());
  Identification id;
  if (n == 0) {
    id.null_space = id.identified = Eigen::MatrixXd(0, 0);
    return id;
  }
  const Restricted r = restricted_rank(m, parm, parameters, tolerance, true, held, run);
  id.rank = r.rank;
  id.most = r.most;
  // Orthonormal bases of the unseen directions and of their complement.
  const Eigen::MatrixXd unseen = orthonormal_span(r.unseen);
  id.null_space = unseen;
  id.identified = Complement(unseen).times(Eigen::MatrixXd::Identity(n - unseen.cols(), n - unseen.cols()));
  return id;
}

std::vector<double> interior_point(const RatingModel& m, const std::vector<double>& parm, uint64_t seed) {
  Draws draws(seed);
  // Uniform on [-1, 1), as libstdc++'s uniform_real_distribution(-1, 1)
  // draws it, but the same under every standard library.
  auto jitter = [&draws] { return draws.uniform() * 2 - 1; };
  std::vector<double> x = parm;
  auto set = [&](int K, double v) {
    if (!held_fixed(m, K)) x[static_cast<size_t>(K - 1)] = v;
  };
  const int C = m.NCLASS;
  for (int c = 1; c <= C; ++c) {
    const double spacing = C == 1 ? 1.0 : 2.0 / (C - 1);
    set(m.locations() + c, (C == 1 ? 0.0 : -1 + (c - 1) * spacing) + 0.2 * spacing * jitter());
  }
  for (int c = 1; c <= C; ++c) set(m.weights() + c, 1 + 0.3 * jitter());
  for (int a = 1; a <= m.NALPHA; ++a) set(m.errors() + a, std::exp(0.3 * jitter()));
  for (int i = 1; i <= m.NBIAS; ++i) set(m.biases() + i, 0.2 * jitter());
  const int per_set = m.NCAT - 1;
  const double spacing = per_set == 1 ? 1.0 : 3.0 / (per_set - 1);
  for (int t = 1; t <= m.NTSET; ++t)
    for (int j = 0; j < per_set; ++j)
      set(m.thresholds() + (t - 1) * per_set + j + 1, (per_set == 1 ? 0.0 : -1.5 + j * spacing) + 0.2 * spacing * jitter());
  return x;
}

int model_dimension(const RatingModel& m, const std::vector<double>& parm, int seen, const PieceRunner& run) {
  const std::vector<int> free = m.free_parameters();
  if (free.empty()) return 0;
  if (seen > 0) {
    const Eigen::Index fixed = orthonormal_span(invariances(m, interior_point(m, parm, 1), free)).cols();
    if (seen == static_cast<int>(static_cast<Eigen::Index>(free.size()) - fixed)) return seen;
  }
  int dimension = 0;
  // A point whose rank is the most there can be settles it.
  for (uint64_t seed = 1; seed <= static_cast<uint64_t>(kInteriorPoints); ++seed) {
    const Restricted r = restricted_rank(m, interior_point(m, parm, seed), free, kGenericTolerance, false, {}, run);
    dimension = std::max(dimension, r.rank);
    if (dimension == r.most) break;
  }
  return dimension;
}

}  // namespace vornfit
