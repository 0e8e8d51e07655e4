// Where a fit falls short and how sharply it classifies.
//   Bivariate residuals: for each pair of raters, Pearson's X2 of the
//   observed two-way table of their ratings against the one the model
//   expects for the cases that both rated, divided by its df, (NCAT - 1)^2.
//   Values well above 1 point to raters who agree more (or less) than the
//   model says.
//   Entropy R2: 1 - sum over cases and classes of -p ln p / (N ln C), p the
//   posterior class probabilities; 1 when every case is classified with
//   certainty, and for a single class.
//   The average posterior probability of the cases assigned (by their modal
//   class) to each class, and the expected proportion misclassified,
//   1 - mean over cases of the largest posterior.
#pragma once

#include <vector>

#include "model/rating_model.h"

namespace vornfit {

struct PairResidual {
  int a = 0, b = 0;  // raters, from 1, a < b
  double X2 = 0;
  int df = 0;
  double ratio() const { return X2 / df; }
};

// The residual of raters a and b from their observed table (pair_tables.h).
PairResidual pair_residual(const RatingModel& m, const RatingProbabilities& r, int a, int b,
                           const std::vector<double>& observed);
// Largest ratio first; ties in rater order.
void sort_residuals(std::vector<PairResidual>& pairs);
// Every pair's, sorted.
std::vector<PairResidual> bivariate_residuals(const RatingModel& m, const std::vector<double>& parm);

struct ClassificationQuality {
  double entropy_R2 = 1;
  std::vector<double> average_posterior;  // per canonical class; NaN for a class no case is assigned to
  std::vector<double> assigned;           // per canonical class: the proportion of cases assigned to it
  double misclassified = 0;
};

// `order`: the engine class of each canonical class.
ClassificationQuality classification_quality(const RatingModel& m, const std::vector<double>& parm,
                                             const std::vector<int>& order);

}  // namespace vornfit
