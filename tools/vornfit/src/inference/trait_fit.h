// The fit of the latent trait model (model/trait_model.h) from many starts,
// and what vornfit makes of the winner: the model's own likelihood, the
// identified parameter count and the criteria that follow from it, the
// flags, the rater parameters with standard errors from the observed
// information, and each pattern's trait score.
//   start 1    from the data: measurement errors 1, biases 0, thresholds the
//              normal quantiles of the cumulative marginal proportions times
//              sqrt 2 (the spread of a latent impression at alpha 1)
//   start k    the same moved at random as a class model's starts are
//              (perturbation.h)
// Each start is fitted by the gradient fitter on the model at the rule's
// nodes, measurement errors within the class model's search limits
// (0.01 to 10), which bound the ogives' slopes (trait_model.h says how
// accurate the rule is up to them).
#pragma once

#include <string>
#include <vector>

#include "data/pattern_table.h"
#include "inference/compared_model.h"
#include "inference/multi_start.h"
#include "model/trait_model.h"

namespace vornfit {

struct TraitFit {
  Model model;
  RatingModel design;  // at the rule's nodes
  StartFit best;       // its parm at the nodes
  std::vector<StartFit> starts;
  // Its check, local rank, criteria and the rater parameters as they are
  // (the trait fixes the scale) with standard errors; no classes.
  FitAnalysis fit;
  // Per observed pattern of `design`, in its order.
  std::vector<TraitScore> scores;
};

// The trait model `model` (its classes ignored) fitted to the patterns of
// `t` from options.starts starts on options.jobs threads; the fits stop at
// `max_evaluations` evaluations each.
inline constexpr int kTraitEvaluations = 20000;
TraitFit fit_trait(const Model& model, const PatternTable& t, const FitOptions& options,
                   int max_evaluations = kTraitEvaluations);

// What vornfit makes of a trait fit at the nodes' vector `parm`.
FitAnalysis analyse_trait(const RatingModel& design, const std::vector<double>& parm, bool converged, int threads = 0);

// The start values of start `start` (from 1), as the trait's own vector.
std::vector<double> trait_start(const Model& model, const PatternTable& t, uint64_t seed, int start);

// A trait fit as a row of a comparison.
ComparedModel compared_trait(const TraitFit& f);

}  // namespace vornfit
