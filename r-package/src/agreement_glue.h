// The lists of a fit's accuracy, agreement and panel design, and of
// compare's bias tests, for the R side.
#pragma once

#include <Rcpp.h>

#include <string>
#include <vector>

#include "inference/bias_test.h"
#include "inference/fit_agreement.h"

namespace vornr {

Rcpp::List panel_of(const vornfit::PanelDesign& d, const std::vector<std::string>& raters);
// Adds accuracy, agreement, fleiss and panel to a fit's list.
void add_agreement(Rcpp::List& out, const std::vector<vornfit::RaterAccuracy>& accuracy, const vornfit::FitAgreement& a,
                   const std::vector<std::string>& raters);
Rcpp::List bias_tests_of(const std::vector<vornfit::BiasTest>& tests);

}  // namespace vornr
