/*
 * Computes each rater's correlation with the trait from the estimates of an analysed fit, and the
 * agreement and panel reliability from the parameter vector. Agreement uses the design's own
 * nodes, the panel a coarser rule.
 */
#include "inference/trait_agreement.h"

#include <cmath>

#include "model/trait_model.h"

namespace vornfit {

std::vector<RaterAccuracy> trait_accuracy(const RatingModel& design, const FitAnalysis& f) {
  const bool logistic = design.logistic();
  // error_variance is c / alpha^2.
  const double c = error_variance(logistic, 1);
  std::vector<RaterAccuracy> out;
  for (int i = 1; i <= design.NITEM; ++i) {
    const int set = design.alpha_of(i);
    for (const ReportedEstimate& e : f.estimates) {
      // Set 0 is taken for whichever rater is asked about; the break below keeps one row per
      // rater.
      if (e.quantity.block != "measurement_error" || (e.quantity.set != set && e.quantity.set != 0)) continue;
      const double a = e.estimate;
      RaterAccuracy r{i, kTraitCorrelation, trait_correlation(logistic, a), std::nullopt, e.se_note};
      // With c = 1, a = 1 and a standard error of 0.1 this gives 0.1 / 2^1.5, about 0.035.
      if (e.se) r.se = c / std::pow(a * a + c, 1.5) * *e.se;
      out.push_back(r);
      break;
    }
  }
  return out;
}

PanelDesign trait_panel(const RatingModel& design, const std::vector<double>& parm, const std::vector<int>& chosen,
                        int threads) {
  const QuadratureRule rule = trait_rule(kPanelStep, kPanelReach);
  const RatingModel coarse = on_rule(design, rule);
  // parm is laid out for the design's nodes, so the trait's own vector is taken out and laid out
  // again on the coarse ones.
  return panel_design(trait_points(coarse, at_nodes(rule, trait_parameters(design, parm))), chosen, threads, rule.nodes);
}

FitAgreement trait_agreement(const RatingModel& design, const std::vector<double>& parm, const std::vector<int>& chosen,
                             int threads) {
  return {rater_agreement(design, trait_points(design, parm)), trait_panel(design, parm, chosen, threads)};
}

}  // namespace vornfit
