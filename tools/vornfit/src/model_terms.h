// The words export and plot use for the options of a fitted model.
#pragma once

#include <string>
#include <vector>

#include "state/run_state.h"

namespace vornfit {

std::string title_of(const vorn::RunState& st);           // without its trailing blanks
std::string threshold_model_of(const vorn::RunState& st);  // per-rater, bias, identical
std::string ogive_of(const vorn::RunState& st);            // normal, logistic
// "3 classes, per-rater thresholds, normal ogive", with "equal
// measurement error" before the ogive when it holds.
std::string model_words(const vorn::RunState& st);
std::string data_form_of(const vorn::RunState& st);        // pattern list, full table
std::vector<int> pattern_of(const vorn::RunState& st, int cell);

}  // namespace vornfit
