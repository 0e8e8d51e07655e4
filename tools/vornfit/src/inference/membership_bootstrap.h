// The parametric bootstrap of a model with covariates of class membership,
// conditionally on the observed covariates (simulation.h): each replicate
// keeps every case's covariates and raters, draws its class and ratings
// from the fit, and is refitted from the fit's estimate and random
// restarts of it; the replicates' estimates of the intercepts and
// coefficients give bootstrap SDs and percentile intervals.
#pragma once

#include <string>
#include <vector>

#include "inference/bootstrap.h"
#include "inference/membership_fit.h"
#include "store/control_file.h"

namespace vornfit {

// The reported quantities of the membership, in the order of
// MembershipEstimates: the intercepts, then the coefficients.
std::vector<std::string> membership_quantity_names(const MembershipFit& f);

struct MembershipBootstrap {
  std::vector<ReplicateRow> rows;  // LL, the winner's flags and the quantities per replicate; no G2 or X2
  std::vector<Spread> spread;      // per quantity
  size_t fits = 0;
};

// `fitted`: the control file of the fit (INPUT.best), whose perturbations
// are the restarts. The replicates are fitted side by side on o.jobs
// threads, as run_replicates fits them: those of `finished` are not fitted
// again, and `ended` is told of each other as it ends.
MembershipBootstrap bootstrap_membership(const MembershipFit& f, const ControlFile& fitted, const BootstrapOptions& o,
                                         const Progress& progress = nullptr,
                                         const std::vector<ReplicateRow>& finished = {},
                                         const ReplicateEnded& ended = nullptr);

}  // namespace vornfit
