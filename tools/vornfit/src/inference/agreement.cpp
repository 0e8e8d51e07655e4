#include "inference/agreement.h"

#include <algorithm>
#include <cstdint>

namespace vornfit {

namespace {

// The patterns' ratings rater by rater, each rater's in one run, so that
// the tables of many pairs read memory in order.
class RatingColumns {
  static constexpr size_t kCopies = 4;

 public:
  explicit RatingColumns(const RatingModel& m) : m_(m), P_(m.patterns.size()) {
    columns_.resize(static_cast<size_t>(m.NITEM) * P_);
    for (size_t p = 0; p < P_; ++p)
      for (size_t i = 0; i < static_cast<size_t>(m.NITEM); ++i) columns_[i * P_ + p] = static_cast<uint8_t>(m.patterns[p][i]);
  }
  // Counted over (J + 1)^2 cells, a missing rating (0) in row or column 0,
  // so that the loop has no branch, and in kCopies tables taking the
  // patterns in turn, so that a cell's additions need not wait on each
  // other; the cells of given ratings are kept.
  std::vector<double> table(int a, int b) const {
    const size_t J = static_cast<size_t>(m_.NCAT), W = J + 1;
    cells_.assign(kCopies * W * W, 0.0);
    const uint8_t* x = &columns_[static_cast<size_t>(a - 1) * P_];
    const uint8_t* y = &columns_[static_cast<size_t>(b - 1) * P_];
    const double* f = m_.freq.data();
    double* c0 = cells_.data();
    size_t p = 0;
    for (; p + kCopies <= P_; p += kCopies)
      for (size_t c = 0; c < kCopies; ++c) c0[c * W * W + x[p + c] * W + y[p + c]] += f[p + c];
    for (; p < P_; ++p) c0[x[p] * W + y[p]] += f[p];
    std::vector<double> t(J * J, 0.0);
    for (size_t c = 0; c < kCopies; ++c)
      for (size_t j = 0; j < J; ++j)
        for (size_t k = 0; k < J; ++k) t[j * J + k] += cells_[c * W * W + (j + 1) * W + k + 1];
    return t;
  }

 private:
  const RatingModel& m_;
  size_t P_;
  std::vector<uint8_t> columns_;
  mutable std::vector<double> cells_;
};

}  // namespace

std::vector<double> observed_pair_table(const RatingModel& m, int a, int b) { return RatingColumns(m).table(a, b); }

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
// s_tj and q_tj the sums over S of p(a, t, j) and of its square.
FleissSums implied_sums(const RatingModel& m, const LatentPoints& x) {
  const size_t n = static_cast<size_t>(m.NITEM), J = static_cast<size_t>(m.NCAT), T = static_cast<size_t>(x.points());
  std::vector<std::vector<double>> margin;
  for (int a = 1; a <= m.NITEM; ++a) margin.push_back(implied_margin(x, a));
  FleissSums s{0, 0, 0, std::vector<double>(J, 0.0)};
  std::vector<double> sum(T * J), squares(T * J), category(J);
  for (size_t p = 0; p < m.patterns.size(); ++p) {
    std::fill(sum.begin(), sum.end(), 0.0);
    std::fill(squares.begin(), squares.end(), 0.0);
    std::fill(category.begin(), category.end(), 0.0);
    double k = 0;
    for (size_t i = 0; i < n; ++i) {
      if (m.patterns[p][i] <= 0) continue;
      ++k;
      const double* pi = &x.prob[x.index(static_cast<int>(i + 1), 0, 1)];
      for (size_t tj = 0; tj < T * J; ++tj) sum[tj] += pi[tj], squares[tj] += pi[tj] * pi[tj];
      for (size_t j = 0; j < J; ++j) category[j] += margin[i][j];
    }
    if (k < 2) continue;
    double agreement = 0;
    for (size_t t = 0; t < T; ++t) {
      double a = 0;
      for (size_t j = 0; j < J; ++j) a += sum[t * J + j] * sum[t * J + j] - squares[t * J + j];
      agreement += x.weight[t] * a / 2;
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

RaterAgreement rater_agreement(const RatingModel& m, const LatentPoints& x) {
  RaterAgreement r;
  const RatingColumns columns(m);
  for (int a = 1; a <= m.NITEM; ++a)
    for (int b = a + 1; b <= m.NITEM; ++b) {
      const std::vector<double> observed = columns.table(a, b);
      PairAgreement p{a, b, 0, table_agreement(observed, m.NCAT), table_agreement(implied_pair_table(x, a, b), m.NCAT),
                      stuart_maxwell(observed, m.NCAT)};
      for (double v : observed) p.cases += v;
      r.pairs.push_back(p);
    }
  const FleissSums observed = observed_sums(m);
  r.fleiss = {observed.cases, observed.kappa(), implied_sums(m, x).kappa()};
  return r;
}

}  // namespace vornfit
