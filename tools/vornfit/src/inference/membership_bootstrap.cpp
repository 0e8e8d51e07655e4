/*
 * Refits a membership model to data simulated from its own estimate and summarises how the
 * refitted intercepts and coefficients spread. The estimate is cut at NPARM: the rating parameters
 * become the start values of the control file, the rest travels with each replicate's data.
 * run_replicates is handed `draw`, which makes a replicate's data, and `row_of`, which reduces its
 * winning fit to one row.
 */
#include "inference/membership_bootstrap.h"

#include <cmath>
#include <memory>

#include "inference/simulation.h"

namespace vornfit {
namespace {

// The intercepts and coefficients of an estimate, as membership_estimates
// gives them without standard errors.
std::vector<double> quantities_of(const RatingModel& m, const Membership& b, const std::vector<double>& parm) {
  // The non-empty reason "none" makes every standard error NaN before the empty covariance is
  // touched.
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
  // Intercepts count from 2 because class 1 is the reference; thresholds count from 1.
  for (size_t k = 0; k < f.estimates.intercept.size(); ++k)
    names.push_back(ordinal ? "threshold." + std::to_string(k + 1) : "intercept." + std::to_string(k + 2));
  const size_t P = b.covariates();
  // Coefficients run class by class. With P = 2, k = 3 is the second covariate (3 % 2 = 1) of
  // class 3 (3 / 2 + 2).
  for (size_t k = 0; k < f.estimates.coefficient.size(); ++k)
    names.push_back(ordinal ? b.names[k] : b.names[k % P] + "." + std::to_string(k / P + 2));
  return names;
}

MembershipBootstrap bootstrap_membership(const MembershipFit& f, const ControlFile& fitted, const BootstrapOptions& o,
                                         const Progress& progress, const std::vector<ReplicateRow>& finished,
                                         const ReplicateEnded& ended) {
  const RatingModel& m = f.model;
  const Membership& b = f.membership;
  const std::vector<double>& estimate = f.best().parm;
  ControlFile from_estimate = fitted;
  from_estimate.start.assign(estimate.begin(), estimate.begin() + m.NPARM);
  // Every start of a replicate, the restarts among them, begins at the
  // fit's coefficients.
  const auto coefficients =
      std::make_shared<const std::vector<double>>(estimate.begin() + m.NPARM, estimate.end());
  const auto draw = [&](int r) {
    // The draw depends on the seed and the replicate's number, not on which thread runs it.
    CovariateRows rows = simulate_covariate_rows(m, b, estimate, o.seed, static_cast<uint64_t>(r + 1));
    return FitData{"", std::move(rows.cases),
                   std::make_shared<const MembershipData>(MembershipData{std::move(rows.membership), *coefficients})};
  };
  const auto row_of = [&](const StartsRun& run, int r) {
    const StartFit& w = run.results[static_cast<size_t>(run.winner[static_cast<size_t>(r)])];
    // Classes are put in order of location before the quantities are read; otherwise class 2 could
    // mean different classes in different replicates and the spread would mix them.
    return ReplicateRow{r + 1, w.check.lik.LL, std::nan(""), std::nan(""), w.check.flags,
                        quantities_of(m, b, classes_by_location(m, b, w.parm))};
  };
  const BootstrapRun run = run_replicates(control_text(from_estimate), o, draw, row_of, progress, "", finished, ended);
  MembershipBootstrap out{run.rows, {}, run.fits};
  const size_t Q = membership_quantity_names(f).size();
  for (size_t q = 0; q < Q; ++q) {
    std::vector<double> v;
    // Rows too short to hold quantity q are left out of its spread.
    for (const ReplicateRow& row : out.rows)
      if (q < row.estimates.size()) v.push_back(row.estimates[q]);
    out.spread.push_back(spread_of(v));
  }
  return out;
}

}  // namespace vornfit
