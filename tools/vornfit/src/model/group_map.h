// A model of several groups of cases (multiple-group latent class analysis,
// Clogg and Goodman 1985): each group has its own vector in the engine's
// layout, and each block of it (the class weights, the locations, the
// thresholds with the biases, the measurement errors) is either shared by
// every group or the group's own. Shared rater blocks are the measurement
// invariance that lets the groups' class probabilities be compared.
//
// The free vector is group 1's whole vector, then for each further group
// its own entries of the blocks it does not share, in their order. The same
// layout serves any list whose entries each belong to a block, such as the
// fitter's coordinates.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/rating_model.h"

namespace vornfit {

// The blocks each group has its own of; by default the class weights alone.
struct GroupFreedom {
  bool weights = true, locations = false, thresholds = false, errors = false;
  bool operator==(const GroupFreedom&) const = default;
};

// "thresholds,errors" (any of thresholds, errors, locations, in any order,
// "" for none) with the weights free; none for another name.
std::optional<GroupFreedom> parse_freed_blocks(const std::string& list);
// The rater blocks freed, as parse_freed_blocks takes them ("" for none).
std::string freed_blocks_name(const GroupFreedom& f);
// The same for a reader: "thresholds, errors".
std::string freed_blocks_words(const GroupFreedom& f);

// Whether parameter K (from 1) is each group's own.
bool per_group(const RatingModel& m, const GroupFreedom& f, int K);

class GroupMap {
 public:
  // `own[q]`: whether entry q of a group's list is the group's own.
  GroupMap(std::vector<bool> own, size_t groups);
  size_t groups() const { return groups_; }
  size_t per_group_size() const { return own_.size(); }
  size_t size() const { return own_.size() + (groups_ - 1) * owned_.size(); }
  // The free vector's index of group g's (from 0) entry q.
  size_t index(size_t g, size_t q) const { return g == 0 || slot_[q] < 0 ? q : own_.size() + (g - 1) * owned_.size() + static_cast<size_t>(slot_[q]); }

  // The group (from 0) and entry of the free vector's index k: group 1's
  // for a shared entry.
  std::pair<size_t, size_t> entry_of(size_t k) const {
    if (k < own_.size()) return {0, k};
    const size_t j = k - own_.size();
    return {1 + j / owned_.size(), owned_[j % owned_.size()]};
  }

  // Group g's list from the free vector, into `out` (of per_group_size()).
  void to_group(const std::vector<double>& free, size_t g, std::vector<double>& out) const;
  // Adds group g's derivatives (by entry of its list) to those of the free vector.
  void add_from_group(const std::vector<double>& of_group, size_t g, std::vector<double>& free) const;
  // The free vector of the groups' lists (shared entries from group 1's).
  std::vector<double> from_groups(const std::vector<std::vector<double>>& lists) const;

 private:
  std::vector<bool> own_;
  std::vector<int> slot_;       // per entry: its place among the owned ones, -1 for a shared one
  std::vector<size_t> owned_;   // the owned entries
  size_t groups_;
};

// The map of the engine's vector of `m`.
GroupMap parameter_map(const RatingModel& m, const GroupFreedom& f, size_t groups);

}  // namespace vornfit
