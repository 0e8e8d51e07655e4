/*
 * Draws replicate data sets from a fitted model. The class and rating probabilities are tabulated
 * first, then each case of the data draws a class and its ratings from one stream of random
 * numbers, and equal results are counted in a map. The two simulators differ in where the class
 * probabilities come from, the whole model or the case's covariate profile, and in what counts as
 * an equal row.
 */
#include "inference/simulation.h"

#include <cmath>
#include <map>

#include "base/draws.h"
#include "base/tool_error.h"

namespace vornfit {
namespace {

constexpr const char* kNegativeProbability = "the fit has a negative rating probability; no data can be drawn from it";

// The index of the interval of u in the running sums of p (the last one for
// a u beyond the sum's rounding).
int draw(const std::vector<double>& p, double u) {
  // With p = 0.2, 0.5, 0.3 and u = 0.65 the sums are 0.2 and 0.7, so the index is 1. The last
  // entry is never added: it takes whatever is left.
  double sum = 0;
  for (size_t k = 0; k + 1 < p.size(); ++k) {
    sum += p[k];
    if (u < sum) return static_cast<int>(k);
  }
  return static_cast<int>(p.size()) - 1;
}

// rating[i][c]: the category probabilities of rater i + 1 in class c + 1.
using RatingDraws = std::vector<std::vector<std::vector<double>>>;
RatingDraws rating_draws(const RatingModel& m, const RatingProbabilities& r) {
  RatingDraws rating(static_cast<size_t>(m.NITEM));
  for (int i = 1; i <= m.NITEM; ++i)
    for (int c = 1; c <= m.NCLASS; ++c) {
      std::vector<double> p;
      for (int j = 1; j <= m.NCAT; ++j) {
        // Written as a negation so that a NaN, which fails every comparison, is refused as well.
        if (!(r.p(i, c, j) >= 0)) throw ToolError(kNegativeProbability);
        p.push_back(r.p(i, c, j));
      }
      rating[static_cast<size_t>(i - 1)].push_back(std::move(p));
    }
  return rating;
}

// Both 64-bit numbers are split into low and high halves, so no bit of the seed or the index is
// lost.
Draws draws_of(uint64_t seed, uint64_t index) {
  return Draws{static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32), static_cast<uint32_t>(index),
               static_cast<uint32_t>(index >> 32)};
}

// A case of the class drawn by `prob`, rated by the raters of `own`.
void draw_case(const std::vector<double>& prob, const RatingDraws& rating, const std::vector<int>& own, Draws& u,
               std::vector<int>& x) {
  // The class takes the first number of the stream, then each rater who rated takes one in turn; a
  // missing rating takes none. Changing this order would change every replicate of a given seed.
  // All of x is overwritten, so the caller can reuse it.
  const int c = draw(prob, u.uniform());
  for (size_t i = 0; i < own.size(); ++i) x[i] = own[i] == 0 ? 0 : 1 + draw(rating[i][static_cast<size_t>(c)], u.uniform());
}

}  // namespace

void check_drawable(const RatingModel& m, const std::vector<double>& parm) {
  const RatingProbabilities r(m, parm, false);
  for (int i = 1; i <= m.NITEM; ++i)
    for (int c = 1; c <= m.NCLASS; ++c)
      for (int j = 1; j <= m.NCAT; ++j)
        if (!(r.p(i, c, j) >= 0)) throw ToolError(kNegativeProbability);
}

PatternTable simulate_table(const RatingModel& m, const std::vector<double>& parm, uint64_t seed, uint64_t index) {
  const RatingProbabilities r(m, parm, false);
  std::vector<double> prob;
  for (int c = 1; c <= m.NCLASS; ++c) prob.push_back(r.prob(c));
  const RatingDraws rating = rating_draws(m, r);
  Draws u = draws_of(seed, index);
  // Merges equal patterns and keeps them sorted, so the rows' order does not depend on the order
  // of drawing.
  std::map<std::vector<int>, long> count;
  std::vector<int> x(static_cast<size_t>(m.NITEM));
  // A frequency is rounded to whole cases: 2.6 draws three, 0.4 none.
  for (size_t k = 0; k < m.patterns.size(); ++k)
    for (long n = 0; n < std::lround(m.freq[k]); ++n) {
      draw_case(prob, rating, m.patterns[k], u, x);
      ++count[x];
    }
  PatternTable t{m.NITEM, m.NCAT, {}, {}};
  for (const auto& [pattern, n] : count) {
    t.patterns.push_back(pattern);
    t.freq.push_back(n);
  }
  return t;
}


CovariateRows simulate_covariate_rows(const RatingModel& m, const Membership& b, const std::vector<double>& parm,
                                      uint64_t seed, uint64_t index) {
  const RatingProbabilities r(m, parm, false);
  const RatingDraws rating = rating_draws(m, r);
  const size_t C = static_cast<size_t>(m.NCLASS);
  std::vector<std::vector<double>> prob(b.profiles.size(), std::vector<double>(C));
  // Worked out once per profile, as many cases can share one.
  for (size_t p = 0; p < b.profiles.size(); ++p)
    class_probabilities(b.form, C, parm.data() + m.weights(), parm.data() + m.NPARM, b.profiles[p], prob[p].data());
  Draws u = draws_of(seed, index);
  std::map<std::pair<std::vector<int>, uint32_t>, double> count;
  std::vector<int> x(static_cast<size_t>(m.NITEM));
  for (size_t k = 0; k < m.patterns.size(); ++k)
    for (long n = 0; n < std::lround(m.freq[k]); ++n) {
      draw_case(prob[b.profile_of[k]], rating, m.patterns[k], u, x);
      // The profile is part of the key: equal ratings under different profiles stay separate rows,
      // because their class probabilities differ.
      count[{x, b.profile_of[k]}] += 1;
    }
  RatingModel cases;
  cases.NITEM = m.NITEM;
  cases.NCAT = m.NCAT;
  CovariateRows rows{with_design(cases, {m.NCLASS, m.KEQERR, m.KTHRES, m.KOGIVE}, m.held_fixed), b};
  // The copy of b brings the data's own row-to-profile list, which is emptied and refilled in step
  // with the new patterns, so that entry k of each describes the same row.
  rows.membership.profile_of.clear();
  for (const auto& [row, n] : count) {
    rows.cases.patterns.push_back(row.first);
    rows.cases.freq.push_back(n);
    rows.cases.N += n;
    rows.membership.profile_of.push_back(row.second);
  }
  return rows;
}

}  // namespace vornfit
