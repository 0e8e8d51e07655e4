// A directory prepared with groups (DIR/groups.csv): its cases split by
// group as the likelihood takes them, and, once fitted, the fit as fit
// wrote it (INPUT.best, estimate.json) with what is reported of it and
// every case of cases.csv classified by its own group's model, and the
// raters' accuracy, agreement and panel design (profile_agreement.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "inference/fit_agreement.h"
#include "inference/group_analysis.h"
#include "model/pattern_class.h"
#include "store/case_table.h"
#include "store/labels.h"

namespace vornfit {

// Whether DIR was prepared with groups (has groups.csv).
bool has_groups(const std::string& dir);

// The cases of DIR by group; none when DIR has no groups.csv. Throws
// ToolError when cases.csv or groups.csv is not of the data file beside them.
std::optional<GroupRows> directory_groups(const std::string& dir, const ControlFile& prepared, const Labels& labels,
                                          const std::string& data_name, const std::string& data);

struct GroupCase {
  CaseRow row;
  size_t group = 0;
  PatternClass cls;  // by the group's class probabilities and rater parameters
};

// Every case classified by its own group's model.
std::vector<GroupCase> classify_by_group(const GroupFit& f, const std::vector<CaseRow>& cases, const std::vector<size_t>& group_of);

struct GroupDirectory {
  std::string dir;
  Labels labels;
  ControlFile control;  // INPUT.best
  GroupFit fit;
  std::vector<GroupCase> cases;
  FitAgreement agreement;  // with the panel of --panel, when it is given
};

// Throws ToolError as load_fitted_directory does, and for an estimate.json
// that is not of this model with these groups. `panel` as
// load_fitted_directory's.
GroupDirectory load_group_directory(const std::string& dir, const std::string& panel = "");

}  // namespace vornfit
