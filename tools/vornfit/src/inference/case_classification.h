// Every case of DIR/cases.csv classified by the fitted model's own
// probabilities, in the CSV file's order: its modal class, the posterior of
// every class (canonical order) and its score.
#pragma once

#include <vector>

#include "inference/fitted_directory.h"
#include "model/pattern_class.h"
#include "store/case_table.h"

namespace vornfit {

struct CaseClass {
  CaseRow row;
  PatternClass pc;
};

// None for a directory without cases.csv.
std::vector<CaseClass> classify_cases(const FittedDirectory& m);

}  // namespace vornfit
