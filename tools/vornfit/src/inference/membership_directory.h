// A directory prepared with covariates: its cases with their covariates as
// the likelihood's rows, and, once fitted, the fit as fit wrote it
// (INPUT.best, estimate.json) with what is reported of it and every case
// of cases.csv classified by its own class probabilities.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "inference/fit_agreement.h"
#include "inference/fitted_directory.h"
#include "inference/membership_fit.h"
#include "model/covariate_rows.h"
#include "model/pattern_class.h"
#include "store/case_table.h"
#include "store/control_file.h"
#include "store/covariate_file.h"
#include "store/labels.h"

namespace vornfit {

// Throws ToolError when the cases of cases.csv are not those of the data
// file `data` (`data_name`), as prepare wrote both.
void check_cases_of_data(const std::string& dir, const ControlFile& prepared, const Labels& labels,
                         const std::vector<CaseRow>& cases, const std::string& data_name, const std::string& data);

// Whether DIR was prepared with covariates (has covariates.csv).
bool has_covariates(const std::string& dir);

// The rows of DIR's cases with their covariates; none when DIR has no
// covariates.csv. Throws ToolError when cases.csv or covariates.csv is not
// of the data file `data` (`data_name`) beside them.
std::optional<CovariateRows> directory_covariates(const std::string& dir, const ControlFile& prepared,
                                                  const Labels& labels, const std::string& data_name,
                                                  const std::string& data);

struct MembershipCase {
  CaseRow row;
  CaseMembership membership;
};

struct MembershipDirectory {
  std::string dir;
  Labels labels;
  ControlFile control;  // INPUT.best
  MembershipFit fit;
  FitAgreement agreement;  // with the panel of --panel, when it is given; empty when skipped
  std::vector<MembershipCase> cases;
};

// Throws ToolError as load_fitted_directory does, and for an estimate.json
// that is not of this model. `panel` and `agreement` as load_fitted_directory's.
MembershipDirectory load_membership_directory(const std::string& dir, const std::string& panel = "",
                                              WithAgreement agreement = WithAgreement::yes);

}  // namespace vornfit
