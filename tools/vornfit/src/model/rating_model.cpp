/*
 * Computes what the rater model implies at a parameter vector: rating and pattern probabilities,
 * their gradients and the class posteriors. A RatingModel comes from an engine run, or from a
 * pattern table through cases_of and then with_design. The RatingProbabilities constructor unpacks
 * the vector and tabulates the probability of every rating, with sparse partials on request; the
 * pattern methods multiply table entries within a class and sum over classes. The gradient methods
 * therefore need a table built with partials. Below kLeastDirect the log probability, its gradient
 * and the posterior are taken again in long double.
 */
#include "model/rating_model.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <tuple>

#include "data/pattern_table.h"
#include "model/model.h"
#include "run/engine.h"

namespace vornfit {
namespace {

using LD = long double;

// The engine's approximation of erfc (engine.h).
constexpr double kH = vorn::kErfcFactor;
constexpr const double (&kC)[10] = vorn::kErfcCoefficients;

}  // namespace

double RatingModel::possible_patterns() const { return std::pow(static_cast<double>(NCAT), NITEM); }

// A rating of 0 marks a missing one; categories count from 1.
bool RatingModel::has_missing() const {
  for (const std::vector<int>& x : patterns)
    for (int v : x)
      if (v == 0) return true;
  return false;
}

OgiveCurve ogive_curve(bool logistic, double z) {
  if (logistic) {
    const double e = std::exp(-vorn::kLogisticScale * z);
    const double G = 1 / (1 + e);
    // The upper tail is e G rather than 1 - G, which would lose its digits as G nears 1. When e
    // overflows, G is 0 and the product would be NaN, so the limit 1 is put in.
    const double upper = std::isinf(e) ? 1.0 : e * G;
    const double slope = vorn::kLogisticScale * G * upper;
    return {G, slope, vorn::kLogisticScale * slope * (upper - G)};
  }
  // r(a) = t exp(w), w = P(t) + C0 - a^2, t = 1 / (1 + H a), twice along a.
  const double y = -z * 0.70710678118654752440;
  // The normal ogive is erfc(y) / 2 at y = -z / sqrt 2. The approximation is evaluated at |y|, and
  // the return line reflects it for negative y.
  const double a = std::fabs(y);
  const double t = 1 / (1 + kH * a);
  // Horner's rule for the polynomial and its two derivatives in t. The first derivative is
  // complete when the loop ends at k = 1 and the second at k = 2, but P still lacks one factor t,
  // which is multiplied in after the loop.
  double P = kC[9], dP = 9 * kC[9], d2P = 9 * 8 * kC[9];
  for (int k = 8; k >= 1; --k) {
    P = P * t + kC[k];
    dP = dP * t + k * kC[k];
    if (k >= 2) d2P = d2P * t + k * (k - 1) * kC[k];
  }
  P *= t;
  const double dt = -kH * t * t, d2t = 2 * kH * kH * t * t * t;
  const double e = std::exp(P + (kC[0] - a * a));
  const double r = t * e;
  // Chain rule through t: first and second derivatives of the exponent w along a.
  const double dw = dP * dt - 2 * a, d2w = d2P * dt * dt + dP * d2t - 2;
  const double dr = e * (dt + t * dw);
  const double d2r = e * (dw * (dt + t * dw) + d2t + dt * dw + t * d2w);
  // For y < 0, G = 1 - r / 2, but a then rises with z instead of falling. The two sign changes
  // cancel in the slope, which has one form, while the second derivative keeps the sign of the
  // reflection.
  return {0.5 * (y < 0 ? 2 - r : r), -0.5 * 0.70710678118654752440 * dr, (y < 0 ? -0.25 : 0.25) * d2r};
}

namespace {

// The missingness pattern as a key: ratings 2, 0, 1 give true, false, true.
std::vector<bool> given(const std::vector<int>& x) {
  std::vector<bool> g;
  for (int v : x) g.push_back(v != 0);
  return g;
}

}  // namespace

double RatingModel::saturated_parameters() const {
  std::set<std::vector<bool>> masks;
  for (const std::vector<int>& x : patterns) masks.insert(given(x));
  double n = 0;
  // Each distinct missingness pattern has its own saturated table, whose probabilities sum to 1.
  // With 3 categories, complete patterns of 3 raters give 27 - 1 = 26 and those with one given
  // pair 9 - 1 = 8, together 34.
  for (const std::vector<bool>& g : masks)
    n += std::pow(static_cast<double>(NCAT), static_cast<double>(std::count(g.begin(), g.end(), true))) - 1;
  return n;
}

std::vector<double> RatingModel::missingness_totals() const { return missingness_totals(patterns); }

std::vector<double> RatingModel::missingness_totals(const std::vector<std::vector<int>>& of) const {
  // The short cut needs both the model's own patterns and those asked about to be complete; then
  // there is a single group, which holds all the cases.
  bool complete = !has_missing();
  for (const std::vector<int>& x : of) complete = complete && std::find(x.begin(), x.end(), 0) == x.end();
  if (complete) {
    double all = 0;
    for (double f : freq) all += f;
    return std::vector<double>(of.size(), all);
  }
  std::map<std::vector<bool>, double> total;
  for (size_t k = 0; k < patterns.size(); ++k) total[given(patterns[k])] += freq[k];
  std::vector<double> t;
  // A missingness pattern that no observed pattern shares gets a total of 0.
  for (const std::vector<int>& x : of) t.push_back(total[given(x)]);
  return t;
}

std::vector<int> RatingModel::free_parameters() const {
  std::vector<int> free;
  // Parameters are numbered from 1, so the vector index is K - 1; the result is in ascending
  // order.
  for (int K = 1; K <= NPARM; ++K) {
    bool fixed = false;
    for (int f : held_fixed) fixed = fixed || f == K;
    if (!fixed) free.push_back(K);
  }
  return free;
}

RatingModel rating_model_of(const vorn::EngineRun& run) {
  RatingModel m;
  m.NCLASS = run.NCLASS;
  m.NITEM = run.NITEM;
  m.NCAT = run.NCAT;
  m.KEQERR = run.KEQERR;
  m.KTHRES = run.KTHRES;
  m.KOGIVE = run.KOGIVE;
  m.NALPHA = run.NALPHA;
  m.NBIAS = run.KTHRES == 1 ? run.NITEM - 1 : 0;
  m.NTSET = run.NTSET;
  m.NPARM = run.NPARM;
  m.held_fixed.assign(run.fixed.begin(), run.fixed.end());
  for (size_t p = 0; p < run.cells.size(); ++p) {
    // Cells without cases are dropped, so `patterns` and `freq` stay parallel and hold observed
    // patterns only.
    if (run.observed[p] <= 0) continue;
    m.patterns.emplace_back(run.cells[p].begin(), run.cells[p].end());
    m.freq.push_back(run.observed[p]);
    m.N += run.observed[p];
  }
  return m;
}

RatingModel cases_of(const PatternTable& t) {
  // Fills the data side only; the design and the parameter counts wait for with_design.
  RatingModel m;
  m.NITEM = t.NITEM;
  m.NCAT = t.NCAT;
  m.patterns = t.patterns;
  for (long f : t.freq) {
    m.freq.push_back(static_cast<double>(f));
    m.N += static_cast<double>(f);
  }
  return m;
}

RatingModel with_design(RatingModel m, const ModelSwitches& design, std::vector<int> held_fixed) {
  m.NCLASS = design.NCLASS;
  m.KEQERR = design.KEQERR;
  m.KTHRES = design.KTHRES;
  m.KOGIVE = design.KOGIVE;
  // NITEM and NCAT must already be set, since the block lengths depend on them.
  const ParameterBlocks b = parameter_blocks(m.NCLASS, m.NITEM, m.NCAT, m.KEQERR, m.KTHRES);
  m.NALPHA = b.NALPHA;
  m.NBIAS = b.NBIAS;
  m.NTSET = b.NTSET;
  m.NPARM = b.total();
  m.held_fixed = std::move(held_fixed);
  return m;
}

ModelPoint unpack(const RatingModel& m, const std::vector<double>& parm) {
  ModelPoint x;
  auto at = [&](int K) { return parm[static_cast<size_t>(K - 1)]; };
  double S = 0;
  // Only the ratios of the weights matter: weights 2 and 6 give probabilities 0.25 and 0.75. Their
  // sum must not be 0.
  for (int c = 1; c <= m.NCLASS; ++c) S += at(m.weights() + c);
  for (int c = 1; c <= m.NCLASS; ++c) {
    x.location.push_back(at(m.locations() + c));
    x.prob.push_back(at(m.weights() + c) / S);
  }
  for (int a = 1; a <= m.NALPHA; ++a) x.alpha.push_back(at(m.errors() + a));
  x.bias.assign(static_cast<size_t>(m.NITEM), 0.0);
  if (m.has_bias()) {
    double B = 0;
    // The biases sum to 0, so the last rater's is not a parameter: 0.3 and -0.1 for the first two
    // of three raters leave -0.2.
    for (int i = 1; i < m.NITEM; ++i) B += x.bias[static_cast<size_t>(i - 1)] = at(m.biases() + i);
    x.bias.back() = -B;
  }
  for (int t = 1; t <= m.NTSET; ++t) {
    // tau[j] is the threshold between categories j - 1 and j, for j = 2 to NCAT; entries 0 and 1
    // are only padding. With 4 categories, set 2 takes entries 4 to 6 of the threshold block.
    std::vector<double> tau(static_cast<size_t>(m.NCAT) + 1, 0.0);
    for (int j = 2; j <= m.NCAT; ++j) tau[static_cast<size_t>(j)] = at(m.thresholds() + (t - 1) * (m.NCAT - 1) + j - 1);
    x.thresh.push_back(std::move(tau));
  }
  return x;
}

RatingProbabilities::RatingProbabilities(const RatingModel& m, const std::vector<double>& parm, bool with_partials)
    : m_(m) {
  const ModelPoint x = unpack(m, parm);
  for (int c = 1; c <= m.NCLASS; ++c) weight_sum_ += parm[static_cast<size_t>(m.weights() + c - 1)];
  prob_ = x.prob;
  const size_t n = static_cast<size_t>(m.NITEM) * static_cast<size_t>(m.NCLASS) * static_cast<size_t>(m.NCAT);
  p_.assign(n, 0.0);
  if (with_partials) {
    // The partials of cell k lie from partial_first_[k] up to partial_first_[k + 1], hence one
    // offset more than there are cells.
    partial_first_.assign(n + 1, 0);
    partial_.reserve(n * 5);
  }
  for (int i = 1; i <= m.NITEM; ++i) fill_rater(i, x, with_partials);
}

// Merges repeats of a parameter within one cell: the two cumulatives of an inner category share
// location, error and bias. `first` keeps the search from reaching earlier cells.
void RatingProbabilities::add_partial(size_t first, int K, double d) {
  for (size_t q = first; q < partial_.size(); ++q)
    if (partial_[q].K == K) {
      partial_[q].d += d;
      return;
    }
  partial_.push_back({K, d});
}

void RatingProbabilities::fill_rater(int i, const ModelPoint& x, bool with_partials) {
  const int a = m_.alpha_of(i), t = m_.set_of(i);
  const double alpha = x.alpha[static_cast<size_t>(a - 1)];
  const double b = x.bias[static_cast<size_t>(i - 1)];
  const std::vector<double>& tau = x.thresh[static_cast<size_t>(t - 1)];
  // G at one threshold, with its slopes along u = tau + b - lambda and alpha.
  struct Cumulative {
    double G, per_u, per_alpha;
  };
  for (int c = 1; c <= m_.NCLASS; ++c) {
    const double lambda = x.location[static_cast<size_t>(c - 1)];
    Cumulative lower{0, 0, 0};
    for (int j = 1; j <= m_.NCAT; ++j) {
      // The cumulative is fixed at 1 above the top category and at 0 below the first, so a rater's
      // probabilities in a class telescope to 1.
      Cumulative upper{1, 0, 0};
      if (j < m_.NCAT) {
        const double u = threshold_distance(tau[static_cast<size_t>(j + 1)], b, lambda);
        const OgiveValue o = ogive(m_.logistic(), alpha * u);
        // The ogive's argument is alpha u, so its slope is multiplied by alpha along u and by u
        // along alpha.
        upper = {o.G, o.slope * alpha, o.slope * u};
      }
      const size_t k = index(i, c, j);
      p_[k] = upper.G - lower.G;
      if (with_partials) {
        // Written in index order: rater by rater, class by class.
        const size_t first = partial_.size();
        // p(j) = G(tau(j+1)) - G(tau(j)); each G moves with lambda, alpha,
        // its own threshold and the rater's bias.
        for (const auto& [G, sign, j_tau] : {std::tuple{upper, 1.0, j + 1}, std::tuple{lower, -1.0, j}}) {
          // Drops the fixed ends 0 and 1, which have no threshold parameter; their j_tau would
          // number an entry outside the set.
          if (G.per_u == 0 && G.per_alpha == 0) continue;
          // The location enters u with a minus sign, so its slope is the reverse of the
          // threshold's.
          add_partial(first, m_.locations() + c, -sign * G.per_u);
          add_partial(first, m_.errors() + a, sign * G.per_alpha);
          add_partial(first, m_.thresholds() + (t - 1) * (m_.NCAT - 1) + j_tau - 1, sign * G.per_u);
          if (!m_.has_bias()) continue;
          // The last rater's bias is minus the sum of the others, so it moves against each free
          // bias.
          if (i < m_.NITEM) add_partial(first, m_.biases() + i, sign * G.per_u);
          else
            for (int k2 = 1; k2 < m_.NITEM; ++k2) add_partial(first, m_.biases() + k2, -sign * G.per_u);
        }
        // The end of this cell is also the start of the next, which holds only while cells are
        // filled in ascending index order.
        partial_first_[k + 1] = static_cast<uint32_t>(partial_.size());
      }
      lower = upper;
    }
  }
}

// Derivative of w_c / S by w_k. With weights 2 and 6, class 1 gets 0.75 / 8 = 0.09375 along its
// own weight and -0.25 / 8 = -0.03125 along the other.
double RatingProbabilities::prob_partial(int c, int k) const {
  return ((c == k ? 1.0 : 0.0) - prob(c)) / weight_sum_;
}

template <class Real>
Real RatingProbabilities::class_product(const int* pattern, int c, const double* prior) const {
  // `prior` is indexed by engine class, not by canonical order.
  Real Q = prior ? prior[c - 1] : prob(c);
  for (int i = 1; i <= m_.NITEM; ++i) Q *= factor(i, c, pattern[i - 1]);
  return Q;
}

double RatingProbabilities::pattern_probability(const int* pattern) const {
  double P = 0;
  for (int c = 1; c <= m_.NCLASS; ++c) P += class_product<double>(pattern, c);
  return P;
}

template <class Real>
void RatingProbabilities::add_gradient(const int* pattern, Real scale, std::vector<double>& row) const {
  const int I = m_.NITEM;
  // Kept from call to call: identification takes a row per pattern.
  thread_local std::vector<Real> before, after;
  before.resize(static_cast<size_t>(I) + 1);
  after.resize(static_cast<size_t>(I) + 2);
  for (int c = 1; c <= m_.NCLASS; ++c) {
    // Products of the raters before and after each rater, so that no
    // probability is divided out (it may be 0).
    before[0] = 1;
    for (int i = 1; i <= I; ++i) before[static_cast<size_t>(i)] = before[static_cast<size_t>(i - 1)] * factor(i, c, pattern[i - 1]);
    after[static_cast<size_t>(I) + 1] = 1;
    for (int i = I; i >= 1; --i) after[static_cast<size_t>(i)] = after[static_cast<size_t>(i + 1)] * factor(i, c, pattern[i - 1]);
    const Real product = before[static_cast<size_t>(I)];
    // `product` leaves out the class probability, as that is the factor being differentiated here.
    // Every weight gets a slope from every class, since all share the sum.
    for (int k = 1; k <= m_.NCLASS; ++k)
      row[static_cast<size_t>(m_.weights() + k - 1)] += static_cast<double>(scale * product * prob_partial(c, k));
    for (int i = 1; i <= I; ++i) {
      const Real coefficient = scale * prob(c) * before[static_cast<size_t>(i - 1)] * after[static_cast<size_t>(i + 1)];
      // A missing rating has no cell of partials to look up.
      if (coefficient == 0 || pattern[i - 1] == 0) continue;
      for (const Partial& d : partials(i, c, pattern[i - 1]))
        row[static_cast<size_t>(d.K - 1)] += static_cast<double>(coefficient * d.d);
    }
  }
}

void RatingProbabilities::add_pattern_gradient(const int* pattern, double scale, std::vector<double>& row) const {
  add_gradient<double>(pattern, scale, row);
}

long double RatingProbabilities::wide_probability(const int* pattern) const {
  long double P = 0;
  for (int c = 1; c <= m_.NCLASS; ++c) P += class_product<long double>(pattern, c);
  return P;
}

namespace {

double log_of(long double P) { return P > 0 ? static_cast<double>(std::log(P)) : -std::numeric_limits<double>::infinity(); }

}  // namespace

double RatingProbabilities::log_pattern_probability(const int* pattern) const {
  const double P = pattern_probability(pattern);
  // A sum this small may have lost digits or underflowed in double, so the products are formed
  // again in the wider type before the logarithm.
  return P >= kLeastDirect ? std::log(P) : log_of(wide_probability(pattern));
}

// Adds weight times d ln P = dP / P to `row`, but returns ln P itself without the weight.
double RatingProbabilities::add_log_gradient(const int* pattern, double weight, std::vector<double>& row) const {
  const double P = pattern_probability(pattern);
  if (P >= kLeastDirect) {
    add_gradient<double>(pattern, weight / P, row);
    return std::log(P);
  }
  const long double wide = wide_probability(pattern);
  // At probability 0 the row is left as it was, and minus infinity tells the caller so.
  if (wide > 0) add_gradient<long double>(pattern, weight / wide, row);
  return log_of(wide);
}

std::vector<double> RatingProbabilities::posterior(const int* pattern, const std::vector<int>& order,
                                                   const double* prior) const {
  std::vector<double> q;
  double P = 0;
  // Entries follow `order`, so the result is in canonical order although the products are taken by
  // engine class.
  for (int c : order) P += q.emplace_back(class_product<double>(pattern, c, prior));
  if (P >= kLeastDirect) {
    for (double& v : q) v /= P;
    return q;
  }
  std::vector<long double> wide;
  long double W = 0;
  for (int c : order) W += wide.emplace_back(class_product<long double>(pattern, c, prior));
  // When even the wide sum is 0 the posterior is all zeros and does not sum to 1; classify_pattern
  // turns that into class 0.
  for (size_t k = 0; k < q.size(); ++k) q[k] = W > 0 ? static_cast<double>(wide[k] / W) : 0.0;
  return q;
}

}  // namespace vornfit
