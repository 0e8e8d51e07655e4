#include "estimation/gradient_fit.h"

#include <cmath>
#include <nlopt.hpp>

#include "estimation/search_space.h"
#include "model/likelihood.h"

namespace vornfit {
namespace {

// Searches from the canonical gauge after one that ended on a limit.
constexpr int kRounds = 4;

struct Problem {
  const RatingModel& m;
  LikelihoodKernel& kernel;
  const SearchSpace& space;
  std::vector<double> parm, gradient;
  int evaluations = 0;
};

double objective(const std::vector<double>& y, std::vector<double>& grad, void* data) {
  Problem& p = *static_cast<Problem*>(data);
  p.space.to_parameters(y, p.parm);
  ++p.evaluations;
  const double LL = p.kernel.value_and_gradient(p.parm, p.gradient);
  if (!std::isfinite(LL)) {
    std::fill(grad.begin(), grad.end(), 0.0);
    return kRuledOutValue;
  }
  for (double& g : p.gradient) g = -g / p.m.N;
  if (!grad.empty()) p.space.to_coordinates(p.gradient, grad);
  return -LL / p.m.N;
}

struct Search {
  std::vector<double> parm;
  double LL;
  bool converged;
  int evaluations;
};

Search search(LikelihoodKernel& kernel, const SearchSpace& space, const std::vector<double>& from, int max_evaluations) {
  const RatingModel& m = kernel.model();
  Problem p{m, kernel, space, from, {}};
  std::vector<double> y = space.coordinates(from);
  const bool converged = minimise_by_lbfgs(objective, &p, space.lower(), space.upper(), y, max_evaluations);
  std::vector<double> parm = from;
  space.to_parameters(y, parm);
  const double LL = kernel.likelihood(parm).LL;
  return {std::move(parm), LL, converged, p.evaluations};
}

// Whether a location or measurement error is on its limit: where the
// gauge, not the data, may have put it.
bool on_a_limit(const RatingModel& m, const std::vector<double>& parm) {
  for (int K : m.free_parameters()) {
    const Block b = m.block_of(K);
    if (b != Block::location && b != Block::error) continue;
    const auto [lo, hi] = search_limits(m, K);
    const double v = parm[static_cast<size_t>(K - 1)];
    if (v <= lo || v >= hi) return true;
  }
  return false;
}

std::vector<double> clamped(const RatingModel& m, std::vector<double> parm) {
  for (int K : m.free_parameters()) {
    const auto [lo, hi] = search_limits(m, K);
    double& v = parm[static_cast<size_t>(K - 1)];
    v = std::fmin(std::fmax(v, lo), hi);
  }
  return parm;
}

}  // namespace

bool minimise_by_lbfgs(nlopt::vfunc objective, void* data, const std::vector<double>& lower, const std::vector<double>& upper,
                       std::vector<double>& y, int max_evaluations) {
  nlopt::opt opt(nlopt::LD_LBFGS, static_cast<unsigned>(y.size()));
  opt.set_lower_bounds(lower);
  opt.set_upper_bounds(upper);
  opt.set_min_objective(objective, data);
  opt.set_ftol_rel(kValueTolerance);
  opt.set_xtol_rel(kParameterTolerance);
  opt.set_maxeval(max_evaluations);
  opt.set_vector_storage(kStoredCorrections);
  double value = 0;
  nlopt::result r = nlopt::FAILURE;
  try {
    r = opt.optimize(y, value);
  } catch (const nlopt::roundoff_limited&) {
    r = nlopt::ROUNDOFF_LIMITED;  // as far as double arithmetic goes: a converged fit
  } catch (const std::runtime_error&) {
    r = nlopt::FAILURE;
  }
  return r == nlopt::SUCCESS || r == nlopt::FTOL_REACHED || r == nlopt::XTOL_REACHED || r == nlopt::ROUNDOFF_LIMITED;
}

GradientEstimate fit_by_gradient(const RatingModel& m, const std::vector<double>& start, int max_evaluations,
                                 const Membership* membership) {
  const int coefficients = membership ? membership->coefficients(m.NCLASS) : 0;
  const SearchSpace space(m, coefficients);
  std::vector<double> whole = start;
  whole.resize(static_cast<size_t>(m.NPARM + coefficients), 0.0);
  if (space.size() == 0) return {whole, true, 0};
  // The likelihood is flat along the gauge, so a search drifts along it, and
  // may end where the limits hold a location or an alpha although the fit
  // has none at a limit on the canonical scale. Each search therefore
  // starts in the canonical gauge (which changes no probability), and one
  // that ended on a limit goes on from its end carried there, for a few
  // rounds; the best end is kept.
  std::vector<double> from = clamped(m, gauged(m, clamped(m, whole)));
  Search best;
  int evaluations = 0;
  // Its tables serve every evaluation of every round.
  LikelihoodKernel kernel(m, membership);
  for (int round = 0; round < kRounds; ++round) {
    // A limit of 0 or less is none, as NLopt takes it.
    if (round > 0 && max_evaluations > 0 && evaluations >= max_evaluations) break;
    Search s = search(kernel, space, from, max_evaluations > 0 ? max_evaluations - evaluations : 0);
    evaluations += s.evaluations;
    from = gauged(m, s.parm);
    // Still on a limit once carried: the canonical value itself is there.
    const bool go_on = s.converged && on_a_limit(m, s.parm) && !on_a_limit(m, from);
    if (round == 0 || s.LL > best.LL) best = std::move(s);
    if (!go_on) break;
  }
  return {gauged(m, best.parm), best.converged, evaluations};
}

}  // namespace vornfit
