// fit of a directory prepared with groups (DIR/groups.csv): the model of
// several groups (group_analysis.h), the class probabilities each group's
// own and the rater blocks shared but those --free names. Its files are
// INPUT.best (group 1's vector), estimate.json (every group's vector, the
// group column, its levels and the blocks freed), starts.csv and
// fit.sha256, which records groups.csv; vorn's files are not written,
// since the engine has no groups.
#pragma once

#include <string>

#include "inference/fit_agreement.h"
#include "inference/group_analysis.h"
#include "store/control_file.h"
#include "store/labels.h"

namespace vornfit {

// The lines fit prints of a model of groups, with its raters' accuracy,
// agreement and panel design (profile_agreement.h).
std::string group_summary(const GroupFit& f, const FitAgreement& agreement, const Labels& labels);

// Fits and writes the files; returns the lines to print. Throws ToolError
// for a --free list that names no block.
std::string fit_group_directory(const std::string& dir, const ControlFile& prepared, const std::string& input,
                                const std::string& data_name, const std::string& data, const GroupRows& rows,
                                const Labels& labels, const FitOptions& options, const std::string& freed);

}  // namespace vornfit
