// The words export and plot use for the options of a fitted model.
#pragma once

#include <cstdint>
#include <string>

#include "model/rating_model.h"

namespace vornfit {

std::string threshold_model_of(int32_t KTHRES);  // per-rater, bias, identical
std::string ogive_of(int32_t KOGIVE);            // normal, logistic
std::string data_form_of(int32_t KDATA);         // pattern list, full table
// "3 classes, per-rater thresholds, normal ogive", with "equal
// measurement error" before the ogive when it holds.
std::string model_words(const RatingModel& m);
// The same without the classes: "per-rater thresholds, normal ogive".
std::string rater_model_words(const RatingModel& m);

}  // namespace vornfit
