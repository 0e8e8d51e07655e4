// What the latent trait model says about its raters and panels, as a class
// fit's accuracy and agreement say it (fit_agreement.h).
//   accuracy   per rater, the correlation of its latent impression
//              y = theta + e with the N(0, 1) trait,
//                r = 1 / sqrt(1 + var e) = alpha / sqrt(alpha^2 + c),
//              c = 1 for the normal ogive (e normal of variance 1 / alpha^2)
//              and c = pi^2 / (3 * 1.7^2) for the logistic (e logistic of
//              scale 1 / (1.7 alpha), the engine's ogive, whose variance is
//              pi^2 / 3 times its scale squared); its standard error by the
//              delta method, dr / dalpha = c / (alpha^2 + c)^(3/2) times
//              alpha's.
//   agreement  observed and implied over the rule's nodes as latent points.
//   panel      the reliability of the EAP score by k raters (panel_design.h),
//              the trait having no classes to classify a case into; over
//              the nodes of a coarser rule (trait_model.h's, kPanelStep
//              apart to +-kPanelReach), on which the posterior moments are
//              as accurate (the trapezoid rule's error falls as
//              exp(-2 pi^2 (w / step)^2) for an integrand of width w, and
//              an ogive of alpha 10 is 0.1 wide) and the simulated cases
//              cost a quarter.
#pragma once

#include <vector>

#include "inference/fit_agreement.h"
#include "inference/fit_analysis.h"

namespace vornfit {

inline constexpr double kPanelStep = 0.1, kPanelReach = 6;

// `design`: the trait at its rule's nodes (trait_fit.h), `f` its analysis.
std::vector<RaterAccuracy> trait_accuracy(const RatingModel& design, const FitAnalysis& f);

// `parm` the vector at the nodes; `chosen` and `threads` as fit_agreement's.
PanelDesign trait_panel(const RatingModel& design, const std::vector<double>& parm, const std::vector<int>& chosen = {},
                        int threads = 1);
FitAgreement trait_agreement(const RatingModel& design, const std::vector<double>& parm,
                             const std::vector<int>& chosen = {}, int threads = 1);

}  // namespace vornfit
