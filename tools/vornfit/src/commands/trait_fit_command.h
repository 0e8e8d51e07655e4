// fit of a directory of the latent trait model (trait_directory.h): the
// trait fitted from many starts by the gradient fitter (trait_fit.h) to the
// patterns of patterns.csv; its files are INPUT.best, estimate.json,
// starts.csv and fit.sha256.
#pragma once

#include <string>

#include "inference/fit_agreement.h"
#include "inference/trait_fit.h"
#include "store/control_file.h"
#include "store/labels.h"

namespace vornfit {

// The lines fit prints of a trait fit: the starts, the chosen fit's LL,
// dimension and criteria, its flags, its rater parameters with their
// standard errors, and its raters' accuracy and agreement with the panel
// design (`a`; f.fit.accuracy the trait's, trait_agreement.h).
std::string trait_summary(const TraitFit& f, const FitAgreement& a, const std::vector<std::string>& raters,
                          const std::vector<std::string>& levels);

// Fits and writes the files; returns the lines to print.
std::string fit_trait_directory(const std::string& dir, const ControlFile& prepared, const std::string& input,
                                const std::string& data, const Labels& labels, const FitOptions& options);

}  // namespace vornfit
