// The groups of the cases (a hospital, a cohort, a test form): any column,
// its values the levels, in sorted order (as text), the first level group
// 1. A case with a missing group (an empty field, NA or .) is left out.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vornfit {

// More groups than this: taken for an identifier, and refused.
inline constexpr size_t kMostGroups = 50;

struct GroupColumn {
  std::string column;
  std::vector<std::string> levels;
  std::vector<size_t> of_case;  // per case kept, in their order: its level (from 0)
};

class GroupCoder {
 public:
  GroupCoder(std::string file, std::string column);
  // A row of `cases` cases (its weight); false (and nothing kept) for a
  // missing group.
  bool add(const std::string& field, long cases);
  // Throws ToolError for one level only among the cases kept, more than
  // kMostGroups, or a level of rows that stand for no case.
  GroupColumn groups() const;

 private:
  std::string file_, column_;
  std::vector<std::string> fields_;
  std::vector<long> cases_;
};

}  // namespace vornfit
