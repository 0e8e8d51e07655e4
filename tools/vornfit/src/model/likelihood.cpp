#include "model/likelihood.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace vornfit {
namespace {

// Class products are carried back by a power of 2 when the largest falls
// below kRescaleBelow, checked every kRescaleCells ratings: 8 ratings of
// 1e-30 each still leave it a normal double.
constexpr uint32_t kRescaleCells = 8;
constexpr double kRescaleBelow = 0x1p-200;

// ln of each rating's observed share among the ratings of its rater:
// [rater - 1][category - 1].
std::vector<std::vector<double>> log_rating_shares(const RatingModel& m) {
  std::vector<std::vector<double>> share(static_cast<size_t>(m.NITEM), std::vector<double>(static_cast<size_t>(m.NCAT), 0.0));
  for (size_t k = 0; k < m.patterns.size(); ++k)
    for (size_t i = 0; i < share.size(); ++i)
      if (const int j = m.patterns[k][i]; j > 0) share[i][static_cast<size_t>(j - 1)] += m.freq[k];
  for (std::vector<double>& rater : share) {
    double given = 0;
    for (double n : rater) given += n;
    for (double& n : rater) n = std::log(n / given);
  }
  return share;
}

double log_independence_probability(const std::vector<std::vector<double>>& log_share, const std::vector<int>& x) {
  double s = 0;
  for (size_t i = 0; i < x.size(); ++i)
    if (x[i] > 0) s += log_share[i][static_cast<size_t>(x[i] - 1)];
  return s;
}

}  // namespace

LikelihoodKernel::LikelihoodKernel(const RatingModel& m, const Membership* membership)
    : m_(m), membership_(membership), classes_(static_cast<size_t>(m.NCLASS)), cats_(static_cast<size_t>(m.NCAT)) {
  const std::vector<std::vector<double>> log_share = log_rating_shares(m);
  first_.reserve(m.patterns.size() + 1);
  first_.push_back(0);
  size_t longest = 0;
  for (const std::vector<int>& x : m.patterns) {
    const size_t from = cell_.size();
    for (size_t i = 0; i < x.size(); ++i)
      if (x[i] > 0) cell_.push_back(static_cast<uint32_t>((i * cats_ + static_cast<size_t>(x[i] - 1)) * classes_));
    first_.push_back(static_cast<uint32_t>(cell_.size()));
    longest = std::max(longest, cell_.size() - from);
    log_independence_.push_back(log_independence_probability(log_share, x));
  }
  group_ = m.missingness_totals();
  const size_t raters = static_cast<size_t>(m.NITEM), cells = raters * cats_ * classes_;
  p_.assign(cells, 0.0);
  count_.assign(cells, 0.0);
  direct_.assign(cells, 0.0);
  slope_.assign(raters * classes_ * (cats_ - 1), 0.0);
  u_.assign(slope_.size(), 0.0);
  const size_t profiles = membership ? membership->profiles.size() : 1;
  if (membership) profile_ = membership->profile_of;
  else profile_.assign(m.patterns.size(), 0);
  prob_.assign(profiles * classes_, 0.0);
  q_.assign(classes_, 0.0);
  class_count_.assign(profiles * classes_, 0.0);
  before_.assign(longest + 1, 0.0L);
  after_.assign(longest + 2, 0.0L);
  alpha_.assign(raters, 0.0);
  bias_.assign(raters, 0.0);
  const std::vector<int> free = m.free_parameters();
  weights_held_ = !membership && std::none_of(free.begin(), free.end(), [&](int K) { return m.block_of(K) == Block::weight; });
}

size_t LikelihoodKernel::parameters() const {
  return static_cast<size_t>(m_.NPARM + (membership_ ? membership_->coefficients(m_.NCLASS) : 0));
}

void LikelihoodKernel::fill_memberships(const std::vector<double>& parm) {
  const Membership& b = *membership_;
  const double* w = parm.data() + m_.weights();
  for (size_t p = 0; p < b.profiles.size(); ++p)
    class_probabilities(b.form, classes_, w, parm.data() + m_.NPARM, b.profiles[p], prob_.data() + p * classes_);
}

void LikelihoodKernel::add_membership_slopes(const std::vector<double>& parm, std::vector<double>& gradient) const {
  const Membership& b = *membership_;
  const size_t W = static_cast<size_t>(m_.weights()), B = static_cast<size_t>(m_.NPARM);
  for (size_t p = 0; p < b.profiles.size(); ++p)
    add_membership_gradient(b.form, classes_, parm.data() + W, parm.data() + B, b.profiles[p], prob_.data() + p * classes_,
                            class_count_.data() + p * classes_, gradient.data() + W, gradient.data() + B);
}

void LikelihoodKernel::fill_tables(const std::vector<double>& parm, bool with_slopes) {
  const RatingModel& m = m_;
  auto at = [&](int K) { return parm[static_cast<size_t>(K - 1)]; };
  weight_sum_ = 0;
  for (int c = 1; c <= m.NCLASS; ++c) weight_sum_ += at(m.weights() + c);
  if (membership_) fill_memberships(parm);
  else
    for (int c = 1; c <= m.NCLASS; ++c) prob_[static_cast<size_t>(c - 1)] = at(m.weights() + c) / weight_sum_;
  double B = 0;
  for (int i = 1; i <= m.NITEM; ++i) {
    alpha_[static_cast<size_t>(i - 1)] = at(m.errors() + m.alpha_of(i));
    const double b = !m.has_bias() ? 0.0 : i < m.NITEM ? at(m.biases() + i) : -B;
    B += b;
    bias_[static_cast<size_t>(i - 1)] = b;
  }
  const bool logistic = m.logistic();
  const size_t thresholds = cats_ - 1;
  for (size_t i = 0; i < static_cast<size_t>(m.NITEM); ++i) {
    const double alpha = alpha_[i], b = bias_[i];
    const size_t tau = static_cast<size_t>(m.thresholds() + (m.set_of(static_cast<int>(i) + 1) - 1) * (m.NCAT - 1));
    for (size_t c = 0; c < classes_; ++c) {
      const double lambda = parm[static_cast<size_t>(m.locations()) + c];
      double lower = 0;
      for (size_t j = 0; j < cats_; ++j) {
        double upper = 1;
        if (j < thresholds) {
          // As RatingProbabilities forms them, bit for bit.
          const double u = threshold_distance(parm[tau + j], b, lambda);
          const OgiveValue o = ogive(logistic, alpha * u);
          upper = o.G;
          if (with_slopes) {
            const size_t h = (i * classes_ + c) * thresholds + j;
            slope_[h] = o.slope;
            u_[h] = u;
          }
        }
        p_[(i * cats_ + j) * classes_ + c] = upper - lower;
        lower = upper;
      }
    }
  }
}

double LikelihoodKernel::class_products(size_t k) {
  double* q = q_.data();
  const double* prob = prior(k);
  for (size_t c = 0; c < classes_; ++c) q[c] = prob[c];
  for (uint32_t e = first_[k]; e < first_[k + 1]; ++e) {
    const double* p = p_.data() + cell_[e];
    for (size_t c = 0; c < classes_; ++c) q[c] *= p[c];
  }
  double P = 0;
  for (size_t c = 0; c < classes_; ++c) P += q[c];
  return P;
}

double LikelihoodKernel::wide_log_probability(size_t k) {
  long double P = 0;
  const double* prob = prior(k);
  for (size_t c = 0; c < classes_; ++c) {
    long double Q = prob[c];
    for (uint32_t e = first_[k]; e < first_[k + 1]; ++e) Q *= p_[cell_[e] + c];
    P += Q;
  }
  return P > 0 ? static_cast<double>(std::log(P)) : -std::numeric_limits<double>::infinity();
}

double LikelihoodKernel::add_by_products(size_t k, std::vector<double>& gradient) {
  const uint32_t from = first_[k], n = first_[k + 1] - from;
  const double* prob = prior(k);
  long double P = 0;
  for (size_t c = 0; c < classes_; ++c) {
    long double Q = prob[c];
    for (uint32_t e = 0; e < n; ++e) Q *= p_[cell_[from + e] + c];
    P += Q;
  }
  if (!(P > 0)) return -std::numeric_limits<double>::infinity();
  const long double scale = m_.freq[k] / P;
  for (size_t c = 0; c < classes_; ++c) {
    // Products of the raters before and after each one, so that no
    // probability is divided out (it may be 0).
    before_[0] = 1;
    for (uint32_t e = 0; e < n; ++e) before_[e + 1] = before_[e] * p_[cell_[from + e] + c];
    after_[n] = 1;
    for (uint32_t e = n; e-- > 0;) after_[e] = after_[e + 1] * p_[cell_[from + e] + c];
    const long double share = scale * prob[c];
    for (uint32_t e = 0; e < n; ++e) direct_[cell_[from + e] + c] += static_cast<double>(share * before_[e] * after_[e + 1]);
    if (membership_) {
      // The case's posterior share of class c, to the membership's slope.
      class_count_[profile_[k] * classes_ + c] += static_cast<double>(share * before_[n]);
      continue;
    }
    if (weights_held_) continue;
    // d prob(c) / d weight(l) = ((c == l) - prob(c)) / S.
    const long double product = scale * before_[n] / weight_sum_;
    for (size_t l = 0; l < classes_; ++l)
      gradient[static_cast<size_t>(m_.weights()) + l] += static_cast<double>(product * ((c == l ? 1.0L : 0.0L) - prob_[c]));
  }
  return static_cast<double>(std::log(P));
}

bool LikelihoodKernel::has_zero(size_t k, size_t c) const {
  for (uint32_t e = first_[k]; e < first_[k + 1]; ++e)
    if (p_[cell_[e] + c] == 0) return true;
  return false;
}

template <size_t kClasses>
void LikelihoodKernel::count_patterns(std::vector<double>& gradient, double& LL_out, double& counted_out, bool& any_direct) {
  // A fixed number of classes (0: classes_) lets the class loops unroll and
  // keeps the class products in registers: the counts they are added to
  // could otherwise be the products' own memory. The sums are kept here
  // for the same reason.
  const size_t C = kClasses > 0 ? kClasses : classes_;
  const RatingModel& m = m_;
  double local[kClasses > 0 ? kClasses : 1];
  double* q = kClasses > 0 ? local : q_.data();
  const double* p = p_.data();
  double* count = count_.data();
  double* class_count = class_count_.data();
  const uint32_t* cell = cell_.data();
  const uint32_t* first = first_.data();
  const double* freq = m.freq.data();
  double LL = LL_out, counted = counted_out;
  for (size_t k = 0; k < m.patterns.size(); ++k) {
    const double* prob = prior(k);
    for (size_t c = 0; c < C; ++c) q[c] = prob[c];
    // With many raters the products are carried by powers of 2 (exactly)
    // every kRescaleCells cells, their sum's exponent kept apart.
    int shift = 0;
    for (uint32_t e = first[k], end = first[k + 1]; e < end;) {
      for (const uint32_t stop = std::min(end, e + kRescaleCells); e < stop; ++e) {
        const double* pe = p + cell[e];
        for (size_t c = 0; c < C; ++c) q[c] *= pe[c];
      }
      // The largest product (none is NaN short of a NaN sum, which the
      // products take below whatever this finds).
      double top = q[0];
      for (size_t c = 1; c < C; ++c) top = q[c] > top ? q[c] : top;
      if (top < kRescaleBelow && top > 0) {
        int ex = 0;
        std::frexp(top, &ex);
        for (size_t c = 0; c < C; ++c) q[c] = std::ldexp(q[c], -ex);
        shift += ex;
      }
    }
    double P = 0;
    for (size_t c = 0; c < C; ++c) P += q[c];
    const double F = freq[k];
    // A class product below what a double holds whole adds nothing to the
    // others unless one of its ratings has probability 0, whose slope only
    // the products give (but not a rule's node: see the header); a sum
    // below it is taken by products too.
    bool exact = !(P >= std::numeric_limits<double>::min());
    for (size_t c = 0; c < C && !exact; ++c)
      if (q[c] < std::numeric_limits<double>::min()) {
        if (!weights_held_ && has_zero(k, c)) exact = true;
        else q[c] = 0;
      }
    if (exact) {
      // Some class product is 0 or has lost digits to underflow.
      if (!any_direct) std::fill(direct_.begin(), direct_.end(), 0.0);
      any_direct = true;
      const double logP = add_by_products(k, gradient);
      if (!(logP > -std::numeric_limits<double>::infinity())) {
        LL_out = -std::numeric_limits<double>::infinity();
        counted_out = counted;
        return;
      }
      LL += F * logP;
      continue;
    }
    LL += F * (std::log(P) + shift * std::numbers::ln2);
    counted += F;
    const double w = F / P;
    double* cases = class_count + profile_[k] * C;
    for (size_t c = 0; c < C; ++c) cases[c] += q[c] *= w;
    for (uint32_t e = first[k]; e < first[k + 1]; ++e) {
      double* n = count + cell[e];
      for (size_t c = 0; c < C; ++c) n[c] += q[c];
    }
  }
  LL_out = LL;
  counted_out = counted;
}

double LikelihoodKernel::value_and_gradient(const std::vector<double>& parm, std::vector<double>& gradient) {
  const RatingModel& m = m_;
  gradient.assign(parameters(), 0.0);
  fill_tables(parm, true);
  std::fill(count_.begin(), count_.end(), 0.0);
  std::fill(class_count_.begin(), class_count_.end(), 0.0);
  bool any_direct = false;
  double LL = 0, counted = 0;
  switch (classes_) {
    case 2: count_patterns<2>(gradient, LL, counted, any_direct); break;
    case 3: count_patterns<3>(gradient, LL, counted, any_direct); break;
    case 4: count_patterns<4>(gradient, LL, counted, any_direct); break;
    default: count_patterns<0>(gradient, LL, counted, any_direct);
  }
  if (LL == -std::numeric_limits<double>::infinity()) {
    gradient.assign(parameters(), 0.0);
    return LL;
  }
  if (membership_) add_membership_slopes(parm, gradient);
  else if (!weights_held_)
    for (size_t l = 0; l < classes_; ++l)
      gradient[static_cast<size_t>(m.weights()) + l] +=
          ((prob_[l] > 0 ? class_count_[l] / prob_[l] : 0.0) - counted) / weight_sum_;

  // d LL / d p for every cell, then through each threshold's ogive.
  const size_t thresholds = cats_ - 1;
  double last_bias = 0;
  for (size_t i = 0; i < static_cast<size_t>(m.NITEM); ++i) {
    const int rater = static_cast<int>(i) + 1;
    const size_t alpha_at = static_cast<size_t>(m.errors() + m.alpha_of(rater) - 1);
    const size_t tau = static_cast<size_t>(m.thresholds() + (m.set_of(rater) - 1) * (m.NCAT - 1));
    const double alpha = alpha_[i];
    for (size_t c = 0; c < classes_; ++c) {
      auto per_p = [&](size_t j) {
        const size_t at = (i * cats_ + j) * classes_ + c;
        const double n = count_[at];
        return (n != 0 ? n / p_[at] : 0.0) + (any_direct ? direct_[at] : 0.0);
      };
      double below = per_p(0), sum_u = 0, sum_alpha = 0;
      for (size_t h = 0; h < thresholds; ++h) {
        const double above = per_p(h + 1);
        // G at this threshold adds to p(h) and takes from p(h + 1).
        const size_t at = (i * classes_ + c) * thresholds + h;
        const double d = (below - above) * slope_[at];
        const double T = d * alpha;
        gradient[tau + h] += T;
        sum_u += T;
        sum_alpha += d * u_[at];
        below = above;
      }
      gradient[static_cast<size_t>(m.locations()) + c] -= sum_u;
      gradient[alpha_at] += sum_alpha;
      if (m.has_bias()) {
        if (rater < m.NITEM) gradient[static_cast<size_t>(m.biases() + rater - 1)] += sum_u;
        else last_bias += sum_u;
      }
    }
  }
  if (m.has_bias())
    for (int i = 1; i < m.NITEM; ++i) gradient[static_cast<size_t>(m.biases() + i - 1)] -= last_bias;
  return LL;
}

Likelihood LikelihoodKernel::likelihood(const std::vector<double>& parm) {
  const RatingModel& m = m_;
  fill_tables(parm, false);
  Likelihood L;
  L.least_log_ratio = std::numeric_limits<double>::infinity();
  double pearson = 0;
  for (size_t k = 0; k < m.patterns.size(); ++k) {
    const double F = m.freq[k];
    const double P = class_products(k);
    const bool direct = P >= kLeastDirect;
    const double logP = direct ? std::log(P) : wide_log_probability(k);
    L.least_log_ratio = std::fmin(L.least_log_ratio, logP - log_independence_[k]);
    if (!(logP > -std::numeric_limits<double>::infinity())) {
      L.LL = -std::numeric_limits<double>::infinity();
      L.G2 = L.X2 = std::numeric_limits<double>::infinity();
      continue;
    }
    // With many raters only the logarithm of E keeps its digits, and X2 is
    // then beyond any double.
    const double E = (direct ? P : std::exp(logP)) * group_[k];
    L.LL += F * logP;
    L.G2 += 2 * F * (E >= kLeastDirect ? std::log(F / E) : std::log(F) - std::log(group_[k]) - logP);
    pearson += F * F / E;
  }
  if (std::isfinite(L.LL)) L.X2 = pearson - m.N;
  return L;
}

namespace {

// d z / d PARM of a rater's scaled distance z = alpha (tau + b - lambda) at
// one threshold, as (K - 1, value) pairs; the last rater's bias is minus
// the others'.
struct Term {
  size_t K;
  double d;
};
void distance_gradient(const RatingModel& m, int i, int c, int h, double alpha, double u, std::vector<Term>& out) {
  out.clear();
  out.push_back({static_cast<size_t>(m.locations() + c - 1), -alpha});
  out.push_back({static_cast<size_t>(m.errors() + m.alpha_of(i) - 1), u});
  out.push_back({static_cast<size_t>(m.thresholds() + (m.set_of(i) - 1) * (m.NCAT - 1) + h - 2), alpha});
  if (!m.has_bias()) return;
  if (i < m.NITEM) out.push_back({static_cast<size_t>(m.biases() + i - 1), alpha});
  else
    for (int k = 1; k < m.NITEM; ++k) out.push_back({static_cast<size_t>(m.biases() + k - 1), -alpha});
}

}  // namespace

namespace {

// The between-class term of a pattern is of the order of its posteriors
// but the largest times the squared score: below this, some 1e-30 of one
// pattern's share of the information, it is below the rounding of the sum.
constexpr double kNegligiblePosterior = 1e-30;

}  // namespace

Eigen::MatrixXd loglikelihood_hessian(const RatingModel& m, const std::vector<double>& parm, size_t first, size_t last) {
  const size_t P = static_cast<size_t>(m.NPARM), C = static_cast<size_t>(m.NCLASS), J = static_cast<size_t>(m.NCAT);
  const size_t I = static_cast<size_t>(m.NITEM);
  last = std::min(last, m.patterns.size());
  const ModelPoint x = unpack(m, parm);
  double S = 0;
  for (size_t c = 0; c < C; ++c) S += parm[static_cast<size_t>(m.weights()) + c];
  // Per rater, class and threshold h = 2..NCAT: G, its slope and curvature
  // in z, and d z; per rater, class and category: ln p and d ln p (dense
  // over PARM, as most rows need it whole).
  std::vector<OgiveCurve> curve(I * C * (J + 1), OgiveCurve{0, 0, 0});
  std::vector<std::vector<Term>> dz(I * C * (J + 1));
  std::vector<double> log_p(I * C * J), p(I * C * J);
  auto at = [&](size_t i, size_t c, size_t h) { return (i * C + c) * (J + 1) + h; };  // h = 1..NCAT + 1
  for (size_t i = 0; i < I; ++i)
    for (size_t c = 0; c < C; ++c) {
      curve[at(i, c, J)] = {1, 0, 0};
      for (size_t h = 1; h < J; ++h) {
        const double alpha = x.alpha[static_cast<size_t>(m.alpha_of(static_cast<int>(i) + 1) - 1)];
        const double u = threshold_distance(x.thresh[static_cast<size_t>(m.set_of(static_cast<int>(i) + 1) - 1)][h + 1],
                                            x.bias[i], x.location[c]);
        curve[at(i, c, h)] = ogive_curve(m.logistic(), alpha * u);
        distance_gradient(m, static_cast<int>(i) + 1, static_cast<int>(c) + 1, static_cast<int>(h) + 1, alpha, u,
                          dz[at(i, c, h)]);
      }
      for (size_t j = 0; j < J; ++j) {
        const double v = curve[at(i, c, j + 1)].G - (j > 0 ? curve[at(i, c, j)].G : 0.0);
        p[(i * C + c) * J + j] = v;
        log_p[(i * C + c) * J + j] = v > 0 ? std::log(v) : -std::numeric_limits<double>::infinity();
      }
    }
  // d ln p(i, c, j) into v, times f.
  auto add_log_slope = [&](size_t i, size_t c, size_t j, double f, double* v) {
    const double w = f / p[(i * C + c) * J + j];
    if (j + 1 < J)
      for (const Term& t : dz[at(i, c, j + 1)]) v[t.K] += w * curve[at(i, c, j + 1)].slope * t.d;
    if (j > 0)
      for (const Term& t : dz[at(i, c, j)]) v[t.K] -= w * curve[at(i, c, j)].slope * t.d;
  };

  Eigen::MatrixXd H = Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(P), static_cast<Eigen::Index>(P));
  std::vector<double> count(I * C * J, 0.0), class_count(C, 0.0);
  // Rows of the between-class term (below), a block at a time.
  constexpr Eigen::Index kBlock = 256;
  Eigen::MatrixXd rows = Eigen::MatrixXd::Zero(kBlock, static_cast<Eigen::Index>(P));
  Eigen::Index filled = 0;
  auto flush = [&] {
    if (filled == 0) return;
    H.selfadjointView<Eigen::Lower>().rankUpdate(rows.topRows(filled).transpose());
    rows.topRows(filled).setZero();
    filled = 0;
  };
  std::vector<double> lq(C), post(C), d(C * P), chol(C * C);
  std::vector<size_t> others(C);
  for (size_t k = first; k < last; ++k) {
    const std::vector<int>& pattern = m.patterns[k];
    const double F = m.freq[k];
    double top = -std::numeric_limits<double>::infinity();
    for (size_t c = 0; c < C; ++c) {
      lq[c] = std::log(x.prob[c]);
      for (size_t i = 0; i < I; ++i)
        if (pattern[i] > 0) lq[c] += log_p[(i * C + c) * J + static_cast<size_t>(pattern[i] - 1)];
      top = std::fmax(top, lq[c]);
    }
    double sum = 0;
    for (size_t c = 0; c < C; ++c) sum += post[c] = std::exp(lq[c] - top);
    std::fill(d.begin(), d.end(), 0.0);
    for (size_t c = 0; c < C; ++c) {
      post[c] /= sum;
      if (post[c] == 0) continue;
      class_count[c] += F * post[c];
      double* dc = d.data() + c * P;
      for (size_t l = 0; l < C; ++l) dc[static_cast<size_t>(m.weights()) + l] = (l == c ? 1 / x.prob[c] : 0.0) / S - 1 / S;
      for (size_t i = 0; i < I; ++i)
        if (pattern[i] > 0) {
          const size_t j = static_cast<size_t>(pattern[i] - 1);
          count[(i * C + c) * J + j] += F * post[c];
          add_log_slope(i, c, j, 1.0, dc);
        }
    }
    // Louis's between-class term, sum_c F post_c (d_c - s)(d_c - s)' with s
    // the score sum_c post_c d_c, has one row less than the classes: with r
    // the most probable class and E_c = d_c - d_r for the others of post_c >
    // 0, it is F E' M E, M = diag(post) - post post' over them (positive
    // definite, as their posteriors sum below 1), and M = L L' makes its
    // rows sqrt(F) L' E.
    // A class whose posterior is below kNegligiblePosterior adds less than
    // the rounding of the sum: a row of it would cost a whole rank update.
    const size_t r = static_cast<size_t>(std::max_element(post.begin(), post.end()) - post.begin());
    size_t a = 0;
    for (size_t c = 0; c < C; ++c)
      if (c != r && post[c] > kNegligiblePosterior) others[a++] = c;
    for (size_t u = 0; u < a; ++u)
      for (size_t v = 0; v <= u; ++v) {
        double x = (u == v ? post[others[u]] : 0.0) - post[others[u]] * post[others[v]];
        for (size_t t = 0; t < v; ++t) x -= chol[u * C + t] * chol[v * C + t];
        chol[u * C + v] = u == v ? std::sqrt(std::fmax(x, 0.0)) : (chol[v * C + v] > 0 ? x / chol[v * C + v] : 0.0);
      }
    const double* dr = d.data() + r * P;
    for (size_t v = 0; v < a; ++v) {
      for (size_t K = 0; K < P; ++K) {
        double x = 0;
        for (size_t u = v; u < a; ++u) x += chol[u * C + v] * (d[others[u] * P + K] - dr[K]);
        rows(filled, static_cast<Eigen::Index>(K)) = std::sqrt(F) * x;
      }
      if (++filled == kBlock) flush();
    }
  }
  flush();
  // The class weights: d2 ln prob(c) = -[k = l = c] / w_c^2 + 1 / S^2.
  double all = 0;
  for (size_t c = 0; c < C; ++c) {
    all += class_count[c];
    const Eigen::Index K = m.weights() + static_cast<Eigen::Index>(c);
    if (class_count[c] > 0) H(K, K) -= class_count[c] / (x.prob[c] * S * x.prob[c] * S);
  }
  for (size_t c = 0; c < C; ++c)
    for (size_t l = 0; l <= c; ++l) H(m.weights() + static_cast<Eigen::Index>(c), m.weights() + static_cast<Eigen::Index>(l)) += all / (S * S);
  // The ratings: n d2 ln p = n (d2 G(j+1) - d2 G(j)) / p - n d ln p d ln p',
  // d2 G = G'' dz dz' + G' d2z, d2z = 1 at (alpha, tau), (alpha, b) and -1 at
  // (alpha, lambda).
  std::vector<double> g(P);
  std::vector<size_t> touched;
  for (size_t i = 0; i < I; ++i)
    for (size_t c = 0; c < C; ++c)
      for (size_t j = 0; j < J; ++j) {
        const double n = count[(i * C + c) * J + j];
        if (n == 0) continue;
        const double w = n / p[(i * C + c) * J + j];
        for (const auto& [h, sign] : {std::pair{j + 1, 1.0}, std::pair{j, -1.0}}) {
          if (h == 0 || h >= J) continue;
          const OgiveCurve& o = curve[at(i, c, h)];
          const std::vector<Term>& z = dz[at(i, c, h)];
          for (const Term& a : z)
            for (const Term& b : z)
              if (a.K >= b.K) H(static_cast<Eigen::Index>(a.K), static_cast<Eigen::Index>(b.K)) += sign * w * o.curvature * a.d * b.d;
          // d2 z: alpha (z[1]) with each other term, whose d is alpha (z[2])
          // times +-1.
          const size_t A = z[1].K;
          for (size_t q = 0; q < z.size(); ++q) {
            if (q == 1) continue;
            const double cross = sign * w * o.slope * (z[q].d / z[2].d);
            H(static_cast<Eigen::Index>(std::max(A, z[q].K)), static_cast<Eigen::Index>(std::min(A, z[q].K))) += cross;
          }
        }
        std::fill(g.begin(), g.end(), 0.0);
        add_log_slope(i, c, j, 1.0, g.data());
        touched.clear();
        for (size_t K = 0; K < P; ++K)
          if (g[K] != 0) touched.push_back(K);
        for (size_t a : touched)
          for (size_t b : touched)
            if (a >= b) H(static_cast<Eigen::Index>(a), static_cast<Eigen::Index>(b)) -= n * g[a] * g[b];
      }
  return H.selfadjointView<Eigen::Lower>();
}

Likelihood likelihood(const RatingModel& m, const std::vector<double>& parm) { return LikelihoodKernel(m).likelihood(parm); }

double loglikelihood(const RatingModel& m, const Membership& membership, const std::vector<double>& parm) {
  return LikelihoodKernel(m, &membership).likelihood(parm).LL;
}

double loglikelihood_and_gradient(const RatingModel& m, const std::vector<double>& parm, std::vector<double>& gradient) {
  return LikelihoodKernel(m).value_and_gradient(parm, gradient);
}

std::vector<double> loglikelihood_gradient(const RatingModel& m, const std::vector<double>& parm) {
  std::vector<double> g;
  loglikelihood_and_gradient(m, parm, g);
  return g;
}

}  // namespace vornfit
