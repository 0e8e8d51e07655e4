/*
 * Collects one field and one weight for each row added, then turns the distinct fields into
 * numbered levels and each row into the number of its level. Rows are added first and groups()
 * reads them afterwards; it changes nothing in the coder, and refuses columns that cannot serve as
 * groups.
 */
#include "data/groups.h"

#include <map>

#include "base/tool_error.h"
#include "data/ratings.h"

namespace vornfit {

GroupCoder::GroupCoder(std::string file, std::string column) : file_(std::move(file)), column_(std::move(column)) {}

bool GroupCoder::add(const std::string& field, long cases) {
  if (is_missing(field)) return false;
  fields_.push_back(field);
  cases_.push_back(cases);
  return true;
}

GroupColumn GroupCoder::groups() const {
  std::map<std::string, size_t> level;
  for (const std::string& f : fields_) level.emplace(f, 0);
  if (level.size() < 2)
    throw input_error(file_, 0, "", "--group: column " + quoted(column_) + " has one value in every case kept: there are no groups to compare");
  if (level.size() > kMostGroups)
    throw input_error(file_, 0, "", "--group: column " + quoted(column_) + " has " + std::to_string(level.size()) +
                                        " values, more than the " + std::to_string(kMostGroups) + " groups a model may have");
  GroupColumn g{column_, {}, {}};
  // The map's order is the levels' order, as text: "10", "2" and "9" become levels 0, 1 and 2.
  // Levels are numbered only here, once all are known, since a later row can bring one that sorts
  // earlier.
  for (auto& [name, at] : level) {
    at = g.levels.size();
    g.levels.push_back(name);
  }
  std::vector<long> cases(g.levels.size(), 0);
  for (size_t n = 0; n < fields_.size(); ++n) {
    g.of_case.push_back(level.at(fields_[n]));
    cases[g.of_case.back()] += cases_[n];
  }
  // A group of no case would have class probabilities that nothing estimates.
  for (size_t k = 0; k < cases.size(); ++k)
    if (cases[k] == 0)
      throw input_error(file_, 0, "", "--group: group " + quoted(g.levels[k]) + " of column " + quoted(column_) +
                                          " has no case: every row of it has weight 0");
  return g;
}

}  // namespace vornfit
