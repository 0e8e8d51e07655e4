/*
 * Turns a choice of freed blocks into the index arithmetic between one free vector and the groups'
 * own vectors. The parsed flags are asked once per parameter, and the answers give GroupMap its
 * owned entries. Its transfers all go through index(), where a shared entry leads every group to
 * the same place.
 */
#include "model/group_map.h"

#include <sstream>

namespace vornfit {

std::optional<GroupFreedom> parse_freed_blocks(const std::string& list) {
  GroupFreedom f;
  std::stringstream in(list);
  std::string name;
  // A trailing comma passes, but an empty name before a comma, as in ",errors", refuses the list.
  while (std::getline(in, name, ',')) {
    if (name == "thresholds") f.thresholds = true;
    else if (name == "errors") f.errors = true;
    else if (name == "locations") f.locations = true;
    else return std::nullopt;
  }
  return f;
}

std::string freed_blocks_name(const GroupFreedom& f) {
  std::string s;
  auto add = [&](bool on, const char* name) {
    if (on) s += (s.empty() ? "" : ",") + std::string(name);
  };
  add(f.thresholds, "thresholds");
  add(f.errors, "errors");
  add(f.locations, "locations");
  return s;
}

std::string freed_blocks_words(const GroupFreedom& f) {
  std::string s = freed_blocks_name(f);
  // The search resumes past the comma just written; from `at` itself it would find that comma
  // forever.
  for (size_t at = s.find(','); at != std::string::npos; at = s.find(',', at + 2)) s.replace(at, 1, ", ");
  return s;
}

bool per_group(const RatingModel& m, const GroupFreedom& f, int K) {
  switch (m.block_of(K)) {
    case Block::location: return f.locations;
    case Block::weight: return f.weights;
    case Block::error: return f.errors;
    case Block::bias:
    case Block::threshold: return f.thresholds;
  }
  return false;
}

// With own = {1, 0, 1} and two groups, slot_ is {0, -1, 1}, size() is 5 and index(1, 2) is 3 + 0 +
// 1 = 4.
GroupMap::GroupMap(std::vector<bool> own, size_t groups) : own_(std::move(own)), slot_(own_.size(), -1), groups_(groups) {
  for (size_t q = 0; q < own_.size(); ++q)
    if (own_[q]) {
      slot_[q] = static_cast<int>(owned_.size());
      owned_.push_back(q);
    }
}

void GroupMap::to_group(const std::vector<double>& free, size_t g, std::vector<double>& out) const {
  for (size_t q = 0; q < own_.size(); ++q) out[q] = free[index(g, q)];
}

void GroupMap::add_from_group(const std::vector<double>& of_group, size_t g, std::vector<double>& free) const {
  // A shared entry sums over the groups; `free` is not cleared here, so the caller zeroes it
  // first.
  for (size_t q = 0; q < own_.size(); ++q) free[index(g, q)] += of_group[q];
}

std::vector<double> GroupMap::from_groups(const std::vector<std::vector<double>>& lists) const {
  std::vector<double> free(size());
  // Last group first, so that group 0's shared values are written last and stay.
  for (size_t g = lists.size(); g-- > 0;)
    for (size_t q = 0; q < own_.size(); ++q) free[index(g, q)] = lists[g][q];
  return free;
}

GroupMap parameter_map(const RatingModel& m, const GroupFreedom& f, size_t groups) {
  std::vector<bool> own;
  // Parameter K becomes entry K - 1.
  for (int K = 1; K <= m.NPARM; ++K) own.push_back(per_group(m, f, K));
  return GroupMap(std::move(own), groups);
}

}  // namespace vornfit
