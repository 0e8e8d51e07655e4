// compare --groups COLUMN: the invariance ladder (group_ladder.h) of each
// model of the grid of 2 classes or more, fitted to the same cases split
// by the column's groups, each from the grid's fit of the model; its table
// follows the grid's and goes to a CSV file of its own.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "inference/compared_model.h"
#include "inference/group_ladder.h"

namespace vornfit {

struct GroupComparison {
  const ComparedModel* model;
  std::vector<LadderStep> steps;
};

std::vector<GroupComparison> compare_groups(const std::vector<ComparedModel>& rows, const GroupRows& cases,
                                            const std::function<ControlFile(const Model&)>& control, const FitOptions& options,
                                            const BlrtOptions& bootstrap);

// The table compare prints, and the CSV: a row per model and step.
std::string group_table(const std::vector<GroupComparison>& c, const GroupRows& cases);
std::string group_csv(const std::vector<GroupComparison>& c);

}  // namespace vornfit
