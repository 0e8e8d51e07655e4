// One model of a comparison of models fitted to the same ratings: the
// model, its best fit and what vornfit makes of it, as compare ranks them
// and its page draws them.
#pragma once

#include <optional>
#include <string>

#include "inference/fit_analysis.h"
#include "model/model.h"
#include "parallel/parallel_fit.h"

namespace vornfit {

struct ComparedModel {
  Model model;
  StartFit best;
  FitAnalysis fit;
  std::optional<double> blrt_p;  // of classes - 1 against this model's classes
  std::string blrt_failure;      // why that test could not be made; "" when it was or was not asked for
  int blrt_replicates = 0;       // B of that test; 0 when it was not made
};

}  // namespace vornfit
