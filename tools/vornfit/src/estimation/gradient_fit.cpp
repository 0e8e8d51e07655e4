#include "estimation/gradient_fit.h"

#include <cmath>
#include <nlopt.hpp>

#include "model/likelihood.h"
#include "run/engine.h"

namespace vornfit {
namespace {

// Converged when a step changes -LL / N by less than this, relatively, or
// every parameter by less than kParameterTolerance, relatively.
constexpr double kValueTolerance = 1e-12, kParameterTolerance = 1e-10;
// The value of a point where an observed pattern has no probability: far
// above any likelihood, finite so that the line search backs off from it.
constexpr double kRuledOutValue = 1e300;

struct Problem {
  const RatingModel& m;
  std::vector<int> free;
  std::vector<double> parm, gradient;
  int evaluations = 0;
};

double objective(const std::vector<double>& x, std::vector<double>& grad, void* data) {
  Problem& p = *static_cast<Problem*>(data);
  for (size_t q = 0; q < x.size(); ++q) p.parm[static_cast<size_t>(p.free[q] - 1)] = x[q];
  ++p.evaluations;
  const double LL = loglikelihood_and_gradient(p.m, p.parm, p.gradient);
  if (!std::isfinite(LL)) {
    std::fill(grad.begin(), grad.end(), 0.0);
    return kRuledOutValue;
  }
  for (size_t q = 0; q < grad.size(); ++q) grad[q] = -p.gradient[static_cast<size_t>(p.free[q] - 1)] / p.m.N;
  return -LL / p.m.N;
}

std::pair<double, double> limits_of(const RatingModel& m, int K) {
  const vorn::SearchBounds& b = vorn::kSearchBounds;
  switch (m.block_of(K)) {
    case Block::location: return {-b.location, b.location};
    case Block::weight: return {0, b.weight};
    case Block::error: return {b.least_error, b.error};
    default: return {-HUGE_VAL, HUGE_VAL};
  }
}

}  // namespace

GradientEstimate fit_by_gradient(const RatingModel& m, const std::vector<double>& start, int max_evaluations) {
  Problem p{m, m.free_parameters(), start, {}};
  GradientEstimate fit{start, true, 0};
  if (p.free.empty()) return fit;
  const unsigned n = static_cast<unsigned>(p.free.size());
  std::vector<double> x, lower, upper;
  for (int K : p.free) {
    const auto [lo, hi] = limits_of(m, K);
    lower.push_back(lo);
    upper.push_back(hi);
    x.push_back(std::fmin(std::fmax(start[static_cast<size_t>(K - 1)], lo), hi));
  }
  nlopt::opt opt(nlopt::LD_LBFGS, n);
  opt.set_lower_bounds(lower);
  opt.set_upper_bounds(upper);
  opt.set_min_objective(objective, &p);
  opt.set_ftol_rel(kValueTolerance);
  opt.set_xtol_rel(kParameterTolerance);
  opt.set_maxeval(max_evaluations);
  double value = 0;
  nlopt::result r = nlopt::FAILURE;
  try {
    r = opt.optimize(x, value);
  } catch (const nlopt::roundoff_limited&) {
    r = nlopt::ROUNDOFF_LIMITED;  // as far as double arithmetic goes: a converged fit
  } catch (const std::runtime_error&) {
    r = nlopt::FAILURE;
  }
  for (size_t q = 0; q < x.size(); ++q) fit.parm[static_cast<size_t>(p.free[q] - 1)] = x[q];
  fit.evaluations = p.evaluations;
  fit.converged = r == nlopt::SUCCESS || r == nlopt::FTOL_REACHED || r == nlopt::XTOL_REACHED ||
                  r == nlopt::ROUNDOFF_LIMITED;
  return fit;
}

}  // namespace vornfit
