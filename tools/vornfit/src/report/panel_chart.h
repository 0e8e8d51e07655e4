// The plot page's figure of the panel design (panel_design.h): the
// expected accuracy of classifying a case against the number of raters who
// rate it, for the best raters, the average ones and the chosen list, with
// the 95% line; for the latent trait, the reliability of the EAP score with
// the line at 0.9.
#pragma once

#include <string>

#include "inference/fit_agreement.h"

namespace vornfit {

std::string panel_chart(const FitAgreement& a);

// The page's words on the raters' agreement: Fleiss' kappa, observed and
// implied, and how many raters reach 95% accuracy (a reliability of 0.9).
std::string agreement_words(const FitAgreement& a);

}  // namespace vornfit
