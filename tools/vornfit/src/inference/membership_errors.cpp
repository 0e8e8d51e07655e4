#include "inference/membership_errors.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "estimation/search_space.h"
#include "inference/standard_errors.h"
#include "model/identification.h"
#include "model/likelihood.h"
#include "parallel/parallel_fit.h"
#include "parallel/worker_threads.h"

namespace vornfit {
namespace {

// The identified information must be positive definite with a condition
// number below 1 / kLeastEigenvalue.
constexpr double kLeastEigenvalue = 1e-12;

// The rating parameters the information is over: not held fixed, not on a
// search limit (a boundary estimate is held as known).
std::vector<int> interior_free(const RatingModel& m, const std::vector<double>& parm) {
  std::vector<int> free;
  for (int K : m.free_parameters()) {
    const auto [lo, hi] = search_limits(m, K);
    const double v = parm[static_cast<size_t>(K - 1)];
    if (v > lo && v < hi) free.push_back(K);
  }
  return free;
}

}  // namespace

std::optional<Eigen::MatrixXd> covariance_off(const Eigen::MatrixXd& H, const Eigen::MatrixXd& along, std::string& why) {
  const Eigen::Index P = H.rows();
  Eigen::MatrixXd Q = Eigen::MatrixXd::Identity(P, P);
  if (along.cols() > 0) {
    const Eigen::JacobiSVD<Eigen::MatrixXd> svd(along, Eigen::ComputeFullU);
    Q = svd.matrixU().rightCols(P - svd.rank());
  }
  const Eigen::MatrixXd I = -(Q.transpose() * H * Q);
  const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eig(I);
  const Eigen::VectorXd& e = eig.eigenvalues();
  if (e.size() > 0 && !(e(0) > kLeastEigenvalue * e(e.size() - 1))) {
    why = "the information is singular at the estimate";
    return std::nullopt;
  }
  return Q * eig.eigenvectors() * e.cwiseInverse().asDiagonal() * eig.eigenvectors().transpose() * Q.transpose();
}

MembershipInformation membership_information(const RatingModel& m, const Membership& b, const std::vector<double>& parm,
                                             int threads) {
  MembershipInformation info;
  const std::vector<int> rating = interior_free(m, parm);
  info.free = rating;
  for (int K = m.NPARM + 1; K <= m.NPARM + b.coefficients(m.NCLASS); ++K) info.free.push_back(K);
  const Eigen::Index P = static_cast<Eigen::Index>(info.free.size());
  // Each column is two gradients at points of its own, the same whichever
  // thread makes it: the columns are shared out over the threads, each
  // with a kernel of its own.
  Eigen::MatrixXd H(P, P);
  std::atomic<Eigen::Index> next{0};
  std::atomic<bool> finite{true};
  run_on_threads(thread_count(threads, static_cast<size_t>(P)), [&] {
    LikelihoodKernel kernel(m, &b);
    std::vector<double> x = parm, up, down;
    for (Eigen::Index q = next++; q < P && finite; q = next++) {
      const size_t K = static_cast<size_t>(info.free[static_cast<size_t>(q)] - 1);
      const double h = difference_step(m, parm, info.free[static_cast<size_t>(q)]);
      x[K] = parm[K] + h;
      const double above = kernel.value_and_gradient(x, up);
      x[K] = parm[K] - h;
      const double below = kernel.value_and_gradient(x, down);
      x[K] = parm[K];
      if (!std::isfinite(above) || !std::isfinite(below)) finite = false;
      else
        for (Eigen::Index r = 0; r < P; ++r) {
          const size_t L = static_cast<size_t>(info.free[static_cast<size_t>(r)] - 1);
          H(r, q) = (up[L] - down[L]) / (2 * h);
        }
    }
  });
  if (!finite) {
    info.unavailable = "the likelihood is not finite about the estimate";
    return info;
  }
  H = (H + H.transpose()) / 2;
  // The invariances over the rating parameters, the coefficients not among them.
  const std::vector<double> engine(parm.begin(), parm.begin() + m.NPARM);
  const Eigen::MatrixXd along = invariances(m, engine, rating);
  Eigen::MatrixXd N = Eigen::MatrixXd::Zero(P, along.cols());
  N.topRows(along.rows()) = along;
  if (std::optional<Eigen::MatrixXd> V = covariance_off(H, N, info.unavailable)) info.covariance = std::move(*V);
  return info;
}

namespace {

// The standard error of a quantity of gradient `d` (over parameter numbers
// from 1, as a map of K to d q / d PARM(K)) by the delta method; NaN when
// one of them is not among the information's parameters.
double delta_se(const MembershipInformation& info, const std::vector<std::pair<int, double>>& d) {
  if (!info.unavailable.empty()) return std::numeric_limits<double>::quiet_NaN();
  Eigen::VectorXd g = Eigen::VectorXd::Zero(static_cast<Eigen::Index>(info.free.size()));
  for (const auto& [K, v] : d) {
    const auto at = std::find(info.free.begin(), info.free.end(), K);
    if (at == info.free.end()) return std::numeric_limits<double>::quiet_NaN();
    g(at - info.free.begin()) = v;
  }
  return std::sqrt(g.dot(info.covariance * g));
}

}  // namespace

std::vector<double> membership_delta_errors(const MembershipInformation& info, const Eigen::MatrixXd& D) {
  if (!info.unavailable.empty()) return std::vector<double>(static_cast<size_t>(D.rows()), std::numeric_limits<double>::quiet_NaN());
  Eigen::MatrixXd G(D.rows(), static_cast<Eigen::Index>(info.free.size()));
  for (size_t c = 0; c < info.free.size(); ++c) G.col(static_cast<Eigen::Index>(c)) = D.col(info.free[c] - 1);
  const Eigen::VectorXd V = (G * info.covariance).cwiseProduct(G).rowwise().sum();
  std::vector<double> se;
  for (Eigen::Index r = 0; r < V.size(); ++r) se.push_back(std::sqrt(std::fmax(0.0, V(r))));
  return se;
}

MembershipEstimates membership_estimates(const RatingModel& m, const Membership& b, const std::vector<double>& parm,
                                         const MembershipInformation& info) {
  MembershipEstimates out;
  const int W = m.weights();
  auto w = [&](int c) { return parm[static_cast<size_t>(W + c - 1)]; };
  double S = 0;
  for (int c = 1; c <= m.NCLASS; ++c) S += w(c);
  if (b.form == MembershipForm::multinomial) {
    for (int c = 2; c <= m.NCLASS; ++c) {
      out.intercept.push_back(std::log(w(c) / w(1)));
      out.intercept_se.push_back(delta_se(info, {{W + 1, -1 / w(1)}, {W + c, 1 / w(c)}}));
    }
  } else {
    double upto = 0;
    for (int c = 1; c < m.NCLASS; ++c) {
      upto += w(c);
      out.intercept.push_back(std::log(upto) - std::log(S - upto));
      std::vector<std::pair<int, double>> d;
      for (int l = 1; l <= m.NCLASS; ++l) d.push_back({W + l, l <= c ? 1 / upto : -1 / (S - upto)});
      out.intercept_se.push_back(delta_se(info, d));
    }
  }
  for (int K = m.NPARM + 1; K <= m.NPARM + b.coefficients(m.NCLASS); ++K) {
    out.coefficient.push_back(parm[static_cast<size_t>(K - 1)]);
    out.se.push_back(delta_se(info, {{K, 1.0}}));
  }
  return out;
}

}  // namespace vornfit
