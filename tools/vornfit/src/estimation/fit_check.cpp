/*
 * Judges a finished fit by its numbers: the likelihood is recomputed at the estimate, then the
 * parameters and rating probabilities are tested one condition after another, each one met adding
 * its flag. Flags and convergence together give a tier, and two fits are compared by tier first,
 * by LL only within one tier. A fit with membership covariates takes a shorter route that looks at
 * convergence and the finiteness of LL alone.
 */
#include "estimation/fit_check.h"

#include <algorithm>
#include <cmath>

#include "model/canonical.h"
#include "run/engine.h"

namespace vornfit {
namespace {

// How near a limit an estimate is on it.
constexpr double kLimitMargin = 1e-6;

// The margin is absolute for limits up to 1 in size and relative beyond: 1e-6 at 0.05, 1.5e-5 at
// 15.
bool near(double x, double limit) { return std::fabs(x - limit) <= kLimitMargin * std::fmax(1.0, std::fabs(limit)); }

std::vector<int> parameters_on_limit(const RatingModel& m, const std::vector<double>& parm) {
  std::vector<int> on;
  for (int K : m.free_parameters()) {
    const double v = parm[static_cast<size_t>(K - 1)];
    const vorn::SearchBounds& b = vorn::kSearchBounds;
    const Block block = m.block_of(K);
    // A location is bounded alike on both sides, so its size is compared. A weight counts only at
    // 0 or below, without the margin; biases and thresholds never count.
    const bool at = block == Block::location ? near(std::fabs(v), b.location)
                    : block == Block::weight ? v <= 0
                    : block == Block::error  ? near(v, b.least_error) || near(v, b.error)
                                             : false;
    if (at) on.push_back(K);
  }
  return on;
}

// Negative values are not counted here; they make the fit disordered instead.
int boundary_count(const RatingModel& m, const RatingProbabilities& r) {
  int n = 0;
  for (int i = 1; i <= m.NITEM; ++i)
    for (int c = 1; c <= m.NCLASS; ++c)
      for (int j = 1; j <= m.NCAT; ++j) n += r.p(i, c, j) >= 0 && r.p(i, c, j) < kBoundaryProbability ? 1 : 0;
  return n;
}

bool disordered(const RatingModel& m, const ModelPoint& x, const RatingProbabilities& r) {
  // The first pair compared is tau[2] and tau[3], so two categories leave nothing to compare;
  // equal neighbours count as ordered.
  for (const std::vector<double>& tau : x.thresh)
    for (int j = 3; j <= m.NCAT; ++j)
      if (tau[static_cast<size_t>(j)] < tau[static_cast<size_t>(j - 1)]) return true;
  for (int i = 1; i <= m.NITEM; ++i)
    for (int c = 1; c <= m.NCLASS; ++c)
      for (int j = 1; j <= m.NCAT; ++j)
        if (r.p(i, c, j) < 0) return true;
  return false;
}

}  // namespace

bool FitCheck::has(const char* flag) const { return std::find(flags.begin(), flags.end(), flag) != flags.end(); }

int FitCheck::tier() const {
  // Tested before convergence, so a fit both degenerate and not converged is 3, not 2.
  if (has(kDegenerate)) return 3;
  if (!converged) return 2;
  // all_of holds for an empty list, so no flag at all and boundary alone both give 0.
  return std::all_of(flags.begin(), flags.end(), [](const std::string& f) { return f == kBoundary; }) ? 0 : 1;
}

FitCheck check_fit(const RatingModel& m, const std::vector<double>& parm, bool converged) {
  FitCheck f;
  f.lik = likelihood(m, parm);
  f.converged = converged;
  f.on_limit = parameters_on_limit(m, parm);
  const ModelPoint x = unpack(m, parm);
  const RatingProbabilities r(m, parm, false);
  f.boundary_probabilities = boundary_count(m, r);
  if (!converged) f.flags.push_back(kNotConverged);
  if (f.lik.degenerate()) f.flags.push_back(kDegenerate);
  if (disordered(m, x, r)) f.flags.push_back(kDisordered);
  if (!f.on_limit.empty()) f.flags.push_back(kOnLimit);
  if (std::any_of(x.prob.begin(), x.prob.end(), [](double p) { return p < kEmptyClass; })) f.flags.push_back(kEmptyClassFlag);
  if (!coincident_classes(x).empty()) f.flags.push_back(kCoincide);
  return f;
}

FitCheck check_membership_fit(const RatingModel& m, const Membership& b, const std::vector<double>& parm,
                              bool converged) {
  FitCheck f;
  f.lik.LL = loglikelihood(m, b, parm);
  f.converged = converged;
  if (!converged) f.flags.push_back(kNotConverged);
  if (!std::isfinite(f.lik.LL)) f.flags.push_back(kDegenerate);
  return f;
}

bool preferred(const FitCheck& a, const FitCheck& b) {
  if (a.tier() != b.tier()) return a.tier() < b.tier();
  return a.lik.LL > b.lik.LL;
}

std::string flag_text(const std::vector<std::string>& flags, const char* separator) {
  std::string s;
  for (const std::string& f : flags) s += (s.empty() ? "" : separator) + f;
  return s;
}

}  // namespace vornfit
