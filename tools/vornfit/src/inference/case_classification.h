// Every case of DIR/cases.csv classified by the fitted model's own
// probabilities, in the CSV file's order: its modal class, the posterior of
// every class (canonical order) and its score. The cases come a row at a
// time, so that an export of any number of them needs no more memory than
// one.
#pragma once

#include <functional>

#include "inference/fitted_directory.h"
#include "model/pattern_class.h"
#include "store/case_table.h"

namespace vornfit {

// Hands each case with its classification to `each`; returns false, handing
// none, for a directory without cases.csv.
bool classify_cases(const FittedDirectory& m, const std::function<void(const CaseRow&, const PatternClass&)>& each);

// Reads every case once, handing each to `check` (when given), so that a
// command refuses a damaged row before it writes anything; returns how many
// there are.
size_t check_cases(const FittedDirectory& m, const std::function<void(const CaseRow&)>& check = nullptr);

}  // namespace vornfit
