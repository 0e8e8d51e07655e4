#include "inference/standard_errors.h"

#include <Eigen/Dense>
#include <Eigen/SparseCore>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "model/canonical.h"
#include "model/complement.h"
#include "model/identification.h"
#include "model/likelihood.h"
#include "parallel/worker_threads.h"

namespace vornfit {
namespace {

// A variance direction counts as seen by the data when less than this
// fraction of it lies in the unidentified directions.
constexpr double kIdentifiedFraction = 1e-6;
// The identified information must be positive definite with a condition
// number below 1 / kLeastReciprocalCondition.
constexpr double kLeastReciprocalCondition = 1e-12;
// Columns of differences per thread: below this many parameters in all, the
// differences are made on the calling thread alone.
constexpr size_t kColumnsPerThread = 100;
// Patterns per thread of the information, likewise.
constexpr size_t kPatternsPerThread = 2000;

// `threads` as asked for, 0 for one per core.
int thread_cap(int threads) {
  return threads > 0 ? threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}
// A quantity whose gradient is smaller than this does not move with the
// free parameters at all.
constexpr double kConstant = 1e-12;


// Central differences of f (a vector function of PARM) along each parameter:
// column q is d f / d PARM(parameters[q]).
// The columns are independent, so a large design shares them out over
// threads (each column is the same whichever thread makes it); a small one
// keeps to the calling thread, which may itself be one of many fitting
// models side by side.
template <class F>
Eigen::MatrixXd central_differences(const RatingModel& m, const std::vector<double>& parm,
                                    const std::vector<int>& parameters, F f, int threads) {
  const size_t rows = f(parm).size();
  Eigen::MatrixXd D(static_cast<Eigen::Index>(rows), static_cast<Eigen::Index>(parameters.size()));
  std::atomic<size_t> next{0};
  auto columns = [&] {
    for (size_t q = next++; q < parameters.size(); q = next++) {
      const int K = parameters[q];
      const double h = difference_step(m, parm, K);
      std::vector<double> up = parm, down = parm;
      up[static_cast<size_t>(K - 1)] += h;
      down[static_cast<size_t>(K - 1)] -= h;
      const std::vector<double> a = f(up), b = f(down);
      for (size_t k = 0; k < rows; ++k) D(static_cast<Eigen::Index>(k), static_cast<Eigen::Index>(q)) = (a[k] - b[k]) / (2 * h);
    }
  };
  run_on_threads(std::min(thread_cap(threads), static_cast<int>(parameters.size() / kColumnsPerThread) + 1), columns);
  return D;
}

// -d2 LL over `free`: the analytic Hessian (likelihood.h), its patterns
// shared out over threads when there are many, each range summed apart.
Eigen::MatrixXd observed_information(const RatingModel& m, const std::vector<double>& parm, const std::vector<int>& free,
                                     int threads) {
  const size_t n = m.patterns.size();
  const size_t parts = static_cast<size_t>(std::min(thread_cap(threads), static_cast<int>(n / kPatternsPerThread) + 1));
  std::vector<Eigen::MatrixXd> part(parts);
  std::atomic<size_t> next{0};
  run_on_threads(static_cast<int>(parts), [&] {
    for (size_t q = next++; q < parts; q = next++) part[q] = loglikelihood_hessian(m, parm, q * n / parts, (q + 1) * n / parts);
  });
  Eigen::MatrixXd info(static_cast<Eigen::Index>(free.size()), static_cast<Eigen::Index>(free.size()));
  for (size_t a = 0; a < free.size(); ++a)
    for (size_t b = 0; b < free.size(); ++b) {
      double v = 0;
      for (const Eigen::MatrixXd& H : part) v -= H(free[a] - 1, free[b] - 1);
      info(static_cast<Eigen::Index>(a), static_cast<Eigen::Index>(b)) = v;
    }
  return info;
}

// Below this order a triangle is inverted and multiplied whole.
constexpr Eigen::Index kWholeTriangle = 64;

// The inverse of a lower triangle (zero above its diagonal), in place, by
// halves: [A 0; B D]^-1 = [A^-1 0; -D^-1 B A^-1, D^-1]. A third of the work
// of solving for every column of the identity.
void invert_lower(Eigen::Ref<Eigen::MatrixXd> L) {
  const Eigen::Index n = L.rows(), h = n / 2;
  if (n <= kWholeTriangle) {
    Eigen::MatrixXd inverse = Eigen::MatrixXd::Identity(n, n);
    L.triangularView<Eigen::Lower>().solveInPlace(inverse);
    L = inverse;
    return;
  }
  invert_lower(L.topLeftCorner(h, h));
  invert_lower(L.bottomRightCorner(n - h, n - h));
  const Eigen::MatrixXd BA = L.bottomLeftCorner(n - h, h) * L.topLeftCorner(h, h).triangularView<Eigen::Lower>();
  L.bottomLeftCorner(n - h, h).noalias() = -(L.bottomRightCorner(n - h, n - h).triangularView<Eigen::Lower>() * BA);
}

// The lower triangle of L'L for a lower triangle L, by halves:
// [P 0; Q R]'[P 0; Q R] = [P'P + Q'Q, Q'R; R'Q, R'R].
void lower_triangle_gram(const Eigen::Ref<const Eigen::MatrixXd>& L, Eigen::Ref<Eigen::MatrixXd> X) {
  const Eigen::Index n = L.rows(), h = n / 2;
  if (n <= kWholeTriangle) {
    X.triangularView<Eigen::Lower>() = L.transpose() * L;
    return;
  }
  const auto Q = L.bottomLeftCorner(n - h, h);
  lower_triangle_gram(L.topLeftCorner(h, h), X.topLeftCorner(h, h));
  X.topLeftCorner(h, h).selfadjointView<Eigen::Lower>().rankUpdate(Q.transpose());
  X.bottomLeftCorner(n - h, h).noalias() = L.bottomRightCorner(n - h, n - h).triangularView<Eigen::Lower>().transpose() * Q;
  lower_triangle_gram(L.bottomRightCorner(n - h, n - h), X.bottomRightCorner(n - h, n - h));
}

QuantityErrors none(size_t n, const std::string& why) {
  return {std::vector<std::optional<double>>(n), std::vector<std::string>(n, why), {}};
}

}  // namespace

double difference_step(const RatingModel& m, const std::vector<double>& parm, int K) {
  const double v = parm[static_cast<size_t>(K - 1)];
  if (K <= m.NPARM && m.block_of(K) == Block::weight) {
    double S = 0;
    for (int c = 1; c <= m.NCLASS; ++c) S += parm[static_cast<size_t>(m.weights() + c - 1)];
    return std::fmin(kRelativeStep * S, v / 2);
  }
  return kRelativeStep * std::fmax(1.0, std::fabs(v));
}

std::vector<int> informative_parameters(const RatingModel& m, const FitCheck& check) {
  std::vector<int> free;
  for (int K : m.free_parameters())
    if (std::find(check.on_limit.begin(), check.on_limit.end(), K) == check.on_limit.end()) free.push_back(K);
  return free;
}

std::vector<int> information_columns(const Information& info, const RatingModel& m) {
  std::vector<int> column(static_cast<size_t>(m.NPARM) + 1, -1);
  for (size_t q = 0; q < info.free.size(); ++q) column[static_cast<size_t>(info.free[q])] = static_cast<int>(q);
  return column;
}

Information information(const RatingModel& m, const std::vector<double>& parm, const FitCheck& check, int threads) {
  return information(m, parm, check, identify(m, parm, informative_parameters(m, check)), threads);
}

Information information(const RatingModel& m, const std::vector<double>& parm, const FitCheck& check,
                        const Identification& id, int threads) {
  Information info;
  info.free = informative_parameters(m, check);
  info.rank = id.rank;
  if (check.has(kDegenerate)) return info.unavailable = "degenerate fit", info;
  if (!check.converged) return info.unavailable = "the search did not converge", info;
  if (info.free.empty()) return info.unavailable = "no free parameter", info;

  const Eigen::MatrixXd H = observed_information(m, parm, info.free, threads);
  return identified_inverse(std::move(info), H, id);
}

Information identified_inverse(Information info, const Eigen::MatrixXd& H, const Identification& id) {
  // On the identified directions C: Hr = C' H C, whose Cholesky factor L
  // judges it (by Higham's estimate of its reciprocal condition number in
  // the 1-norm) and inverts it: the covariance is C L^-T L^-1 C'.
  const Complement C(id.null_space);
  const Eigen::MatrixXd Hr = C.around(H);
  const Eigen::LLT<Eigen::MatrixXd> llt(Hr);
  if (Hr.rows() == 0 || llt.info() != Eigen::Success || !(llt.rcond() > kLeastReciprocalCondition))
    return info.unavailable = "the information matrix is singular (the likelihood is flat in some direction)", info;
  // As LAPACK's potri takes it: the factor's inverse, then its Gram.
  Eigen::MatrixXd L_inverse = llt.matrixL();
  invert_lower(L_inverse);
  Eigen::MatrixXd inverse = Eigen::MatrixXd::Zero(Hr.rows(), Hr.cols());
  lower_triangle_gram(L_inverse, inverse);
  info.covariance = C.spread(inverse.selfadjointView<Eigen::Lower>());
  info.null_space = id.null_space;
  return info;
}

QuantityErrors delta_method(const Information& info, const RatingModel& m, const std::vector<double>& parm,
                            const Quantities& f, bool with_covariance, int threads) {
  if (!info.unavailable.empty()) return none(f(parm).size(), info.unavailable);
  // The differences of a quantity along a parameter it does not depend on
  // are exactly 0: most are, and only the others are kept.
  const QuantityJacobian D = central_differences(m, parm, info.free, f, threads).sparseView();
  return delta_method(info, D, with_covariance);
}

QuantityErrors delta_method(const Information& info, const QuantityJacobian& D, bool with_covariance) {
  const size_t Q = static_cast<size_t>(D.rows());
  if (!info.unavailable.empty()) return none(Q, info.unavailable);
  QuantityErrors e = none(Q, "");
  for (size_t k = 0; k < Q; ++k) {
    const Eigen::SparseVector<double> d = D.row(static_cast<Eigen::Index>(k)).transpose();
    const double size = d.norm();
    if (size <= kConstant) {
      e.note[k] = "fixed by the canonical scale or by parameters held fixed or on a search limit";
    } else if ((info.null_space.transpose() * d).norm() > kIdentifiedFraction * size) {
      e.note[k] = kNotIdentified;
    } else {
      double var = 0;
      for (Eigen::SparseVector<double>::InnerIterator a(d); a; ++a)
        for (Eigen::SparseVector<double>::InnerIterator b(d); b; ++b)
          var += a.value() * info.covariance(a.index(), b.index()) * b.value();
      if (var >= 0) e.se[k] = std::sqrt(var);
      else e.note[k] = "negative variance";
    }
  }
  if (!with_covariance) return e;
  e.covariance.assign(Q, std::vector<double>(Q, NAN));
  const Eigen::MatrixXd DV = D * info.covariance;
  const Eigen::MatrixXd C = DV * D.transpose();
  for (size_t k = 0; k < Q; ++k)
    for (size_t l = 0; l < Q; ++l)
      if (e.se[k] && e.se[l]) e.covariance[k][l] = C(static_cast<Eigen::Index>(k), static_cast<Eigen::Index>(l));
  return e;
}

QuantityErrors standard_errors(const Information& info, const RatingModel& m, const std::vector<double>& parm,
                               const std::vector<int>& order, int threads) {
  return delta_method(info, m, parm, [&](const std::vector<double>& p) { return canonical_values(m, unpack(m, p), order); },
                      true, threads);
}

}  // namespace vornfit
