#include "inference/agreement.h"

#include <algorithm>

#include "inference/pair_tables.h"

namespace vornfit {

std::vector<double> observed_pair_table(const RatingModel& m, int a, int b) { return PairTables(m).table(a, b); }

namespace {

// The sums of Fleiss' kappa: per case its agreement of pairs (weighted
// by its frequency) and its ratings by category.
struct FleissSums {
  double cases = 0, agreement = 0, ratings = 0;
  std::vector<double> category;
  double kappa() const {
    double Pe = 0;
    for (double n : category) Pe += (n / ratings) * (n / ratings);
    return cases > 0 && Pe < 1 ? (agreement / cases - Pe) / (1 - Pe) : NAN;
  }
};

FleissSums observed_sums(const RatingModel& m) {
  FleissSums s{0, 0, 0, std::vector<double>(static_cast<size_t>(m.NCAT), 0.0)};
  std::vector<double> n(static_cast<size_t>(m.NCAT));
  for (size_t p = 0; p < m.patterns.size(); ++p) {
    std::fill(n.begin(), n.end(), 0.0);
    double given = 0;
    for (int j : m.patterns[p])
      if (j > 0) ++n[static_cast<size_t>(j - 1)], ++given;
    if (given < 2) continue;
    double pairs = 0;
    for (double v : n) pairs += v * (v - 1);
    const double F = m.freq[p];
    s.cases += F;
    s.agreement += F * pairs / (given * (given - 1));
    s.ratings += F * given;
    for (size_t j = 0; j < n.size(); ++j) s.category[j] += F * n[j];
  }
  return s;
}

// The model's expectation of the same sums for the raters of each case:
// P(a and b agree) and P(a in j) in place of what the case shows. The
// agreement of a case's pairs in closed form over the latent points:
//   sum_{a < b in S} P(a, b agree) = sum_t w_t sum_j (s_tj^2 - q_tj) / 2,
// s_tj and q_tj the sums over S of p(a, t, j) and of its square. A case
// of a profile takes its profile's weights.
FleissSums implied_sums(const RatingModel& m, const LatentPoints& x, const std::vector<uint32_t>& profile_of) {
  const size_t n = static_cast<size_t>(m.NITEM), J = static_cast<size_t>(m.NCAT), T = static_cast<size_t>(x.points());
  std::vector<std::vector<double>> margin;
  if (profile_of.empty())
    for (int a = 1; a <= m.NITEM; ++a) margin.push_back(implied_margin(x, a));
  FleissSums s{0, 0, 0, std::vector<double>(J, 0.0)};
  std::vector<double> sum(T * J), squares(T * J), category(J);
  for (size_t p = 0; p < m.patterns.size(); ++p) {
    std::fill(sum.begin(), sum.end(), 0.0);
    std::fill(squares.begin(), squares.end(), 0.0);
    std::fill(category.begin(), category.end(), 0.0);
    const double* w = profile_of.empty() ? x.weight.data() : x.weights_of(static_cast<int>(profile_of[p]));
    double k = 0;
    for (size_t i = 0; i < n; ++i) {
      if (m.patterns[p][i] <= 0) continue;
      ++k;
      const double* pi = &x.prob[x.index(static_cast<int>(i + 1), 0, 1)];
      for (size_t tj = 0; tj < T * J; ++tj) sum[tj] += pi[tj], squares[tj] += pi[tj] * pi[tj];
      if (profile_of.empty())
        for (size_t j = 0; j < J; ++j) category[j] += margin[i][j];
      else
        for (size_t t = 0; t < T; ++t)
          for (size_t j = 0; j < J; ++j) category[j] += w[t] * pi[t * J + j];
    }
    if (k < 2) continue;
    double agreement = 0;
    for (size_t t = 0; t < T; ++t) {
      double a = 0;
      for (size_t j = 0; j < J; ++j) a += sum[t * J + j] * sum[t * J + j] - squares[t * J + j];
      agreement += w[t] * a / 2;
    }
    const double F = m.freq[p];
    s.cases += F;
    s.agreement += F * 2 * agreement / (k * (k - 1));
    s.ratings += F * k;
    for (size_t j = 0; j < J; ++j) s.category[j] += F * category[j];
  }
  return s;
}

}  // namespace

double fleiss_kappa(const RatingModel& m) { return observed_sums(m).kappa(); }

PairAgreement observed_agreement(int a, int b, const std::vector<double>& table, int categories) {
  PairAgreement p{a, b, 0, table_agreement(table, categories), {}, stuart_maxwell(table, categories)};
  for (double v : table) p.cases += v;
  return p;
}

std::vector<PairAgreement> observed_agreements(const RatingModel& m) {
  std::vector<PairAgreement> pairs;
  for_each_pair_table(m, [&](int a, int b, const std::vector<double>& table) {
    pairs.push_back(observed_agreement(a, b, table, m.NCAT));
  });
  return pairs;
}

RaterAgreement rater_agreement(const RatingModel& m, const LatentPoints& x, const std::vector<uint32_t>& profile_of) {
  return rater_agreement(m, x, observed_agreements(m), profile_of);
}

RaterAgreement rater_agreement(const RatingModel& m, const LatentPoints& x, std::vector<PairAgreement> observed_pairs,
                               const std::vector<uint32_t>& profile_of) {
  RaterAgreement r;
  r.pairs = std::move(observed_pairs);
  for (PairAgreement& p : r.pairs) p.implied = table_agreement(implied_pair_table(x, p.a, p.b), m.NCAT);
  const FleissSums observed = observed_sums(m);
  r.fleiss = {observed.cases, observed.kappa(), implied_sums(m, x, profile_of).kappa()};
  return r;
}

}  // namespace vornfit
