#include "inference/rater_accuracy.h"

#include <algorithm>

#include "inference/standard_errors.h"

namespace vornfit {

std::vector<double> rater_accuracies(const LatentPoints& x) {
  std::vector<double> out;
  for (int i = 1; i <= x.raters; ++i) {
    double a = 0;
    for (int j = 1; j <= x.categories; ++j) {
      double most = 0;
      for (int t = 0; t < x.points(); ++t) most = std::max(most, x.weight[static_cast<size_t>(t)] * x.p(i, t, j));
      a += most;
    }
    out.push_back(a);
  }
  return out;
}

std::vector<RaterAccuracy> rater_accuracy(const Information& info, const RatingModel& m, const std::vector<double>& parm,
                                          const std::vector<int>& order, int threads) {
  const Quantities accuracies = [&](const std::vector<double>& p) { return rater_accuracies(class_points(m, p, order)); };
  const std::vector<double> value = accuracies(parm);
  const QuantityErrors se = delta_method(info, m, parm, accuracies, false, threads);
  std::vector<RaterAccuracy> out;
  for (size_t i = 0; i < value.size(); ++i)
    out.push_back({static_cast<int>(i + 1), "accuracy", value[i], se.se[i], se.note[i]});
  return out;
}

}  // namespace vornfit
