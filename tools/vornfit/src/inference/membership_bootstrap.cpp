#include "inference/membership_bootstrap.h"

#include <cmath>
#include <limits>

#include "estimation/gradient_fit.h"
#include "estimation/perturbation.h"
#include "inference/simulation.h"
#include "model/likelihood.h"

namespace vornfit {
namespace {

// The intercepts and coefficients of an estimate, as membership_estimates
// gives them without standard errors.
std::vector<double> quantities_of(const RatingModel& m, const Membership& b, const std::vector<double>& parm) {
  const MembershipEstimates e = membership_estimates(m, b, parm, {"none", {}, {}});
  std::vector<double> q = e.intercept;
  q.insert(q.end(), e.coefficient.begin(), e.coefficient.end());
  return q;
}

}  // namespace

std::vector<std::string> membership_quantity_names(const MembershipFit& f) {
  const Membership& b = f.membership;
  const bool ordinal = b.form == MembershipForm::ordinal;
  std::vector<std::string> names;
  for (size_t k = 0; k < f.estimates.intercept.size(); ++k)
    names.push_back(ordinal ? "threshold." + std::to_string(k + 1) : "intercept." + std::to_string(k + 2));
  const size_t P = b.covariates();
  for (size_t k = 0; k < f.estimates.coefficient.size(); ++k)
    names.push_back(ordinal ? b.names[k] : b.names[k % P] + "." + std::to_string(k / P + 2));
  return names;
}

MembershipBootstrap bootstrap_membership(const MembershipFit& f, const ControlFile& fitted, const BootstrapOptions& o) {
  const RatingModel& m = f.model;
  const std::vector<double>& estimate = f.best().parm;
  const std::vector<double> coefficients(estimate.begin() + m.NPARM, estimate.end());
  MembershipBootstrap b;
  std::vector<std::vector<double>> values;
  for (int r = 1; r <= o.replicates; ++r) {
    const CovariateRows rows = simulate_covariate_rows(m, f.membership, estimate, o.seed, static_cast<uint64_t>(r));
    ReplicateRow row{r, -std::numeric_limits<double>::infinity(), std::nan(""), std::nan(""), {}, {}};
    std::vector<double> best;
    for (int k = 1; k <= o.starts; ++k) {
      std::vector<double> start = k == 1 ? estimate : perturbed_start(fitted, o.seed + static_cast<uint64_t>(r), k);
      if (k > 1) start.insert(start.end(), coefficients.begin(), coefficients.end());
      const GradientEstimate e = fit_by_gradient(rows.cases, start, fitted.MAXEV, &rows.membership);
      ++b.fits;
      const double LL = loglikelihood(rows.cases, rows.membership, e.parm);
      if (LL > row.LL) row.LL = LL, best = e.parm;
    }
    if (!best.empty()) row.estimates = quantities_of(rows.cases, rows.membership, classes_by_location(rows.cases, rows.membership, best));
    else row.flags.push_back("failed");
    b.rows.push_back(row);
  }
  const size_t Q = membership_quantity_names(f).size();
  for (size_t q = 0; q < Q; ++q) {
    std::vector<double> v;
    for (const ReplicateRow& row : b.rows)
      if (q < row.estimates.size()) v.push_back(row.estimates[q]);
    b.spread.push_back(spread_of(v));
  }
  return b;
}

}  // namespace vornfit
