// The classification of a rating pattern by the model's own probabilities:
// the posterior probability of every class (canonical order), the modal
// class and the latent trait score, the posterior mean of the canonical
// class locations.
#pragma once

#include <vector>

#include "model/rating_model.h"

namespace vornfit {

struct PatternClass {
  int cls = 0;  // modal class (canonical number); 0 when the model rules the pattern out
  double probability = 0;
  double score = 0;
  std::vector<double> posterior;
};

// `order`: the engine class of each canonical class; `locations`: the
// canonical locations in canonical order; `prior`: the case's own class
// probabilities by engine class, when a membership part gives them.
PatternClass classify_pattern(const RatingProbabilities& r, const int* pattern, const std::vector<int>& order,
                              const std::vector<double>& locations, const double* prior = nullptr);

}  // namespace vornfit
