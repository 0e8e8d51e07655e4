// What a fit says about its raters beyond its parameters: how they agree
// (agreement.h) and how accurately panels of them classify (panel_design.h),
// with the lines that fit prints of both and of the raters' accuracy.
#pragma once

#include <string>
#include <vector>

#include "inference/agreement.h"
#include "inference/fit_analysis.h"
#include "inference/panel_design.h"

namespace vornfit {

struct FitAgreement {
  RaterAgreement agreement;
  PanelDesign panel;
};

// Over the latent points of any fitted model (a continuous latent
// variable's quadrature nodes as well as classes), m its cases; `chosen`:
// the raters (from 1) of the panel's chosen list, in order, or none;
// `threads` for the panel design; `nodes`: a continuous variable's value at
// each point, whose panel is judged by the reliability of its EAP score
// (panel_design.h), empty for classes.
FitAgreement fit_agreement(const RatingModel& m, const LatentPoints& x, const std::vector<int>& chosen = {},
                           int threads = 1, const std::vector<double>& nodes = {});
// The classes of the fit at `parm` in the canonical order of its analysis
// `f`, whose pairs' observed agreement it takes.
FitAgreement fit_agreement(const RatingModel& m, const std::vector<double>& parm, const FitAnalysis& f,
                           const std::vector<int>& chosen = {}, int threads = 1);

// The raters of a list of names separated by commas, in its order; throws
// ToolError naming `option` for a name that is no rater or one named twice.
std::vector<int> named_raters(const std::string& list, const std::vector<std::string>& raters, const std::string& option);

// The lines of the raters' accuracy (or their correlation with the trait),
// their agreement, the marginal homogeneity of their pairs and the panel's
// accuracy (or reliability) by its size.
std::string agreement_lines(const std::vector<RaterAccuracy>& accuracy, const FitAgreement& a,
                            const std::vector<std::string>& raters);

}  // namespace vornfit
