/*
 * Reads a CSV file in one call to read_ratings and sorts its cases on the way: those lacking a
 * group or covariate are noted by line and weight, the others counted into the pattern table and
 * passed on. The table, design, groups and data file are made once the reading is over.
 */
#include "data/rating_data.h"

#include <utility>

#include "base/tool_error.h"
#include <vector>

namespace vornfit {

RatingData read_rating_data(const std::string& csv_path, const RatingOptions& options, const CaseHandler& each_case) {
  PatternCounter counter;
  RatingData d;
  CovariateCoder coder(csv_path, options.covariates);
  GroupCoder groups(csv_path, options.group);
  d.ratings = read_ratings(csv_path, options, [&](const ReadCase& c) {
    // The group is looked at first, so a row lacking both a group and a covariate is listed in
    // no_group only.
    if (!options.group.empty() && !groups.add(c.group, c.weight)) {
      d.no_group.push_back(c.line);
      d.no_group_cases += c.weight;
      return;
    }
    if (!coder.add(c.covariates)) {
      d.no_covariate.push_back(c.line);
      d.no_covariate_cases += c.weight;
      return;
    }
    counter.add(c.pattern, c.weight);
    if (each_case) each_case(c);
  });
  d.table = std::move(counter).table(d.ratings.NITEM(), d.ratings.NCAT());
  if (!options.covariates.empty()) {
    // Tested on the table, which holds no pattern of weight 0: rows that stand for no case do not
    // count as cases here.
    if (d.table.patterns.empty())
      throw ToolError(csv_path + ": no case has every covariate (" + std::to_string(d.no_covariate.size()) +
                      " rows with a missing one)");
    d.covariates = coder.design();
  }
  if (!options.group.empty()) {
    if (d.table.patterns.empty())
      throw ToolError(csv_path + ": no case has a group (" + std::to_string(d.no_group.size()) + " rows with a missing one)");
    d.groups = groups.groups();
  }
  d.data = data_file(d.table);
  return d;
}

std::string unused_category_warnings(const RatingData& d) {
  const Ratings& r = d.ratings;
  std::string said;
  for (int i = 0; i < r.NITEM(); ++i) {
    std::vector<std::string> unused;
    // A category can be unused by every rater, as when it is a label given but not met, or a
    // number below the highest one seen.
    for (int j = 1; j <= r.NCAT(); ++j)
      if (d.table.count(i, j) == 0) unused.push_back(r.levels[static_cast<size_t>(j - 1)]);
    if (unused.empty()) continue;
    std::string names;
    for (const std::string& label : unused) names += (names.empty() ? "" : ", ") + label;
    const bool one = unused.size() == 1;
    said += "warning: rater " + r.raters[static_cast<size_t>(i)] + " never used the " + (one ? "category " : "categories ") +
            names + " (" + std::to_string(unused.size()) + " of the " + std::to_string(r.NCAT()) +
            " categories); with thresholds per rater, its probability of " + (one ? "it" : "each") +
            " will be estimated as 0\n";
  }
  return said;
}

}  // namespace vornfit
