// A simulated rater panel for the benchmarks: `cases` cases rated by
// `raters` raters in `categories` ordered categories by a located model of
// `classes` classes (locations spread evenly from -1.5 to 1.5, equal class
// sizes, every alpha 1.5, each rater's thresholds shifted a little from a
// common set), with each rating missing at random with probability
// `missing`. The same seed gives the same panel.
#pragma once

#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "data/pattern_table.h"

namespace vornfit::bench {

inline PatternTable rater_panel(int raters, long cases, int categories, int classes, double missing, uint64_t seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(0, 1);
  std::normal_distribution<double> shift(0, 0.3);
  std::vector<std::vector<double>> thresholds;
  for (int i = 0; i < raters; ++i) {
    const double s = shift(gen);
    std::vector<double> t;
    for (int j = 1; j < categories; ++j) t.push_back(-2.0 + 4.0 * j / categories + s);
    thresholds.push_back(t);
  }
  std::map<std::vector<int>, long> count;
  for (long n = 0; n < cases; ++n) {
    const int c = static_cast<int>(u(gen) * classes);
    const double location = classes == 1 ? 0 : -1.5 + 3.0 * c / (classes - 1);
    std::vector<int> x;
    for (int i = 0; i < raters; ++i) {
      if (u(gen) < missing) {
        x.push_back(0);
        continue;
      }
      const double draw = u(gen);
      int j = 1;
      while (j < categories &&
             draw >= 0.5 * std::erfc(-1.5 * (thresholds[static_cast<size_t>(i)][static_cast<size_t>(j - 1)] - location) / std::sqrt(2.0)))
        ++j;
      x.push_back(j);
    }
    ++count[x];
  }
  PatternTable t{raters, categories, {}, {}};
  for (const auto& [x, n] : count) {
    t.patterns.push_back(x);
    t.freq.push_back(n);
  }
  return t;
}

}  // namespace vornfit::bench
