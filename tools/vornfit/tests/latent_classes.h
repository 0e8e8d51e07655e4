// The unrestricted latent class model of binary ratings fitted by EM,
// written here as the reference the tests hold vornfit's fits against: with
// 2 classes and thresholds per rater, vornfit's model of binary ratings is
// this model.
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "data/pattern_table.h"

namespace vornfit::testing {

// The table of the cases' patterns.
inline PatternTable table_of(int NCAT, const std::vector<std::vector<int>>& cases) {
  std::map<std::vector<int>, long> count;
  for (const auto& x : cases) ++count[x];
  PatternTable t;
  t.NITEM = static_cast<int>(cases.front().size());
  t.NCAT = NCAT;
  for (const auto& [x, n] : count) {
    t.patterns.push_back(x);
    t.freq.push_back(n);
  }
  return t;
}

// The unrestricted latent class model of binary ratings, by EM.
struct LatentClasses {
  std::vector<double> prob;                // per class
  std::vector<std::vector<double>> theta;  // theta[c][i]: P(category 2)
};

inline double lca_loglikelihood(const PatternTable& t, const LatentClasses& m) {
  double LL = 0;
  for (size_t p = 0; p < t.patterns.size(); ++p) {
    double P = 0;
    for (size_t c = 0; c < m.prob.size(); ++c) {
      double q = m.prob[c];
      for (size_t i = 0; i < t.patterns[p].size(); ++i) q *= t.patterns[p][i] == 2 ? m.theta[c][i] : 1 - m.theta[c][i];
      P += q;
    }
    LL += t.freq[p] * std::log(P);
  }
  return LL;
}

inline LatentClasses lca_em(const PatternTable& t, int classes, uint64_t seed, int iterations = 20000) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(0.2, 0.8);
  LatentClasses m{std::vector<double>(static_cast<size_t>(classes), 1.0 / classes), {}};
  for (int c = 0; c < classes; ++c) {
    m.theta.emplace_back();
    for (int i = 0; i < t.NITEM; ++i) m.theta.back().push_back(u(gen));
  }
  for (int iteration = 0; iteration < iterations; ++iteration) {
    LatentClasses next{std::vector<double>(m.prob.size(), 0.0),
                       std::vector<std::vector<double>>(m.prob.size(), std::vector<double>(static_cast<size_t>(t.NITEM), 0.0))};
    double N = 0;
    for (size_t p = 0; p < t.patterns.size(); ++p) {
      std::vector<double> post(m.prob.size());
      double P = 0;
      for (size_t c = 0; c < m.prob.size(); ++c) {
        post[c] = m.prob[c];
        for (size_t i = 0; i < t.patterns[p].size(); ++i) post[c] *= t.patterns[p][i] == 2 ? m.theta[c][i] : 1 - m.theta[c][i];
        P += post[c];
      }
      for (size_t c = 0; c < m.prob.size(); ++c) {
        const double w = t.freq[p] * post[c] / P;
        next.prob[c] += w;
        for (size_t i = 0; i < t.patterns[p].size(); ++i) next.theta[c][i] += t.patterns[p][i] == 2 ? w : 0;
      }
      N += t.freq[p];
    }
    for (size_t c = 0; c < m.prob.size(); ++c) {
      for (double& th : next.theta[c]) th /= next.prob[c];
      next.prob[c] /= N;
    }
    m = next;
  }
  return m;
}

}  // namespace vornfit::testing
