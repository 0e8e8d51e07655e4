// fit of a directory prepared with covariates (DIR/covariates.csv): the
// membership model fitted in one step (membership_fit.h) to the cases of
// cases.csv with their covariates. Its files are INPUT.best (the rater
// part's estimate), estimate.json (the whole vector, the form, the
// covariates and their coefficients), starts.csv and fit.sha256; vorn's
// files are not written, since the engine has no covariates.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "inference/fit_agreement.h"
#include "inference/membership_directory.h"
#include "model/covariate_rows.h"
#include "store/control_file.h"
#include "store/labels.h"

namespace vornfit {

// The lines fit prints of a membership fit, with its raters' accuracy,
// agreement and panel design.
std::string membership_summary(const MembershipFit& f, const FitAgreement& agreement,
                               const std::vector<std::string>& raters);

// Fits and writes the files; returns the lines to print.
std::string fit_covariate_directory(const std::string& dir, const ControlFile& prepared, const std::string& input,
                                    const std::string& data_name, const std::string& data, const CovariateRows& rows,
                                    const Labels& labels, const FitOptions& options,
                                    const Progress& progress = nullptr);

}  // namespace vornfit
