// The fit of a model of several groups of cases (multiple-group latent
// class analysis, Clogg and Goodman 1985) and what is reported of it: the
// LL, the dimension of the grouped model (group_identification.h) with the
// degrees of freedom against each group's saturated model and the
// information criteria, each group's class probabilities with standard
// errors from the observed information, and each group's estimates of the
// blocks it does not share.
#pragma once

#include <string>
#include <vector>

#include "estimation/group_fit.h"
#include "inference/fit_analysis.h"
#include "inference/multi_start.h"
#include "inference/rater_accuracy.h"
#include "store/control_file.h"

namespace vornfit {

struct GroupStart {
  int start = 1;
  GroupEstimate estimate;
  double seconds = 0;
};

struct GroupFit {
  std::vector<RatingModel> groups;  // under the design, in the order of `levels`
  std::string column;
  std::vector<std::string> levels;
  GroupFreedom freedom;
  std::vector<GroupStart> starts;
  size_t winner = 0;
  InformationCriteria ic;
  bool degenerate = false;  // an observed pattern the model all but rules out (likelihood.h)
  bool boundary = false;    // fewer directions seen at the estimate than the dimension (a boundary estimate, fit_analysis.h)
  bool at_edge = false;     // the above, a parameter on its search limit, two thresholds equal, or the information singular
  std::vector<std::vector<double>> parm;  // each group's vector, classes by rising location
  std::vector<std::vector<double>> prob, prob_se;  // [group][class]; se NaN where there is none
  // [group][entry of parm]: the standard error of each on the canonical
  // scale (NaN where there is none) and why there is none.
  std::vector<std::vector<double>> parm_se;
  std::vector<std::vector<std::string>> parm_note;
  std::string no_errors;  // why there are no standard errors ("" when there are)
  // Each rater's accuracy, every case classified by its own group's model
  // (rater_accuracy.h), with standard errors by the delta method.
  std::vector<RaterAccuracy> accuracy;
  const GroupStart& best() const { return starts[winner]; }
};

// Start 1 from `first` (each group's vector, or one for all; the prepared
// start when empty), the others from random restarts of the prepared
// start. Throws ToolError for fewer than 2 classes.
GroupFit fit_group_model(const ControlFile& prepared, const GroupRows& rows, const GroupFreedom& freedom, const FitOptions& options,
                         const std::vector<std::vector<double>>& first = {});

// What is reported of the winner of the starts.
GroupFit analyse_groups(GroupFit f);

}  // namespace vornfit
