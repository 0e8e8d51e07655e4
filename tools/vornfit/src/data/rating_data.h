// The ratings of a CSV file, ready to fit: the cases as read, the table of
// their distinct patterns and vorn's data file of it.
#pragma once

#include <string>

#include "data/covariates.h"
#include "data/groups.h"
#include "data/pattern_table.h"
#include "data/ratings.h"

namespace vornfit {

// Every case kept also goes to `each_case`, when one is given. With
// covariates, a case with a missing one is left out of the table (and not
// handed over), its line in `no_covariate`; with a group column, so is a
// case with a missing group, its line in `no_group`.
struct RatingData {
  Ratings ratings;
  PatternTable table;
  DataFile data;
  CovariateDesign covariates;     // of the cases in the table, in their order
  std::vector<int> no_covariate;  // lines of the rows left out for a missing covariate
  long no_covariate_cases = 0;    // the cases they stand for
  GroupColumn groups;             // of the cases in the table, with a group column
  std::vector<int> no_group;      // lines of the rows left out for a missing group
  long no_group_cases = 0;
};
RatingData read_rating_data(const std::string& csv_path, const RatingOptions& options,
                            const CaseHandler& each_case = {});

// A warning line for each rater that never used some of the categories,
// naming them by their labels; "" when every rater used every one. With
// thresholds per rater the fit gives such a category a probability of 0
// for that rater (two of its thresholds equal, or an end one without
// limit), which the user should know before reading the thresholds.
std::string unused_category_warnings(const RatingData& d);

}  // namespace vornfit
