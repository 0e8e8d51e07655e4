#include "data/groups.h"

#include <map>

#include "base/tool_error.h"
#include "data/ratings.h"

namespace vornfit {

GroupCoder::GroupCoder(std::string file, std::string column) : file_(std::move(file)), column_(std::move(column)) {}

bool GroupCoder::add(const std::string& field) {
  if (is_missing(field)) return false;
  fields_.push_back(field);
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
  for (auto& [name, at] : level) {
    at = g.levels.size();
    g.levels.push_back(name);
  }
  for (const std::string& f : fields_) g.of_case.push_back(level.at(f));
  return g;
}

}  // namespace vornfit
