// The invariance ladder of a model for groups of cases: nested models from
// every parameter shared (the groups one population) through the class
// probabilities each group's own, then the thresholds, the measurement
// errors and the locations freed in turn (measurement invariance, tested
// step by step as in multiple-group latent class analysis: Clogg and
// Goodman 1985). Each step is tested against the one before by the
// likelihood ratio, chi-square on the difference of the dimensions; where
// either fit is at the edge of the parameter space, where that reference
// does not hold, by a parametric bootstrap of the ratio too (data drawn
// from the smaller model's fit in each group, as the BLRT of classes).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "inference/blrt.h"
#include "inference/group_analysis.h"

namespace vornfit {

struct LadderStep {
  std::string name;  // "shared", "probabilities", "+thresholds", ...
  GroupFit fit;
  // Against the step before (none for the first); p NaN for a step of the
  // same dimension, the same model.
  double LR = 0, p = 0;
  int df = 0;
  std::optional<double> bootstrap_p;  // with replicates, where a fit is at the edge
  int replicates = 0;
};

// The freedoms of the ladder, in order.
std::vector<GroupFreedom> ladder_freedoms();
std::string ladder_step_name(const GroupFreedom& f);

// The steps fitted in turn, each from the one before (the first from
// `start`, an estimate of the model of all the cases) and restarts.
// `bootstrap.replicates` 0: no bootstrap.
std::vector<LadderStep> fit_ladder(const ControlFile& prepared, const GroupRows& rows, const std::vector<double>& start,
                                   const FitOptions& options, const BlrtOptions& bootstrap);

}  // namespace vornfit
