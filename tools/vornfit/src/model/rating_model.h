// The located latent class model of a fit, as vornfit's statistics read it:
// the design and data of a run, and the probabilities the model gives at a
// parameter vector, with their derivatives. The rating probabilities follow
// the engine's rules (which measurement error, bias and threshold set serve
// each rater; the engine's ogives), but nothing is floored: these are the
// model's own probabilities.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "model/model.h"
#include "run/engine.h"

namespace vorn {
struct EngineRun;
}

namespace vornfit {

struct RatingModel {
  int NCLASS = 0, NITEM = 0, NCAT = 0;
  int KEQERR = 0, KTHRES = 0, KOGIVE = 0;
  int NALPHA = 0, NBIAS = 0, NTSET = 0;
  int NPARM = 0;
  std::vector<int> held_fixed;  // parameter numbers (from 1) the control file holds fixed

  // The observed patterns (frequency above 0), categories 1..NCAT, 0 for a
  // missing rating.
  std::vector<std::vector<int>> patterns;
  std::vector<double> freq;
  double N = 0;

  ParameterBlocks blocks() const { return {NCLASS, NALPHA, NBIAS, NTSET, NCAT - 1}; }
  // First parameter number minus 1 of each block of the vector.
  int locations() const { return blocks().locations(); }
  int weights() const { return blocks().weights(); }
  int errors() const { return blocks().errors(); }
  int biases() const { return blocks().biases(); }
  int thresholds() const { return blocks().thresholds(); }
  Block block_of(int K) const { return blocks().block_of(K); }

  // The engine's rules for rater i (from 1).
  int alpha_of(int i) const { return KEQERR != 0 ? 1 : i; }
  int set_of(int i) const { return KTHRES == 0 ? i : 1; }
  bool has_bias() const { return KTHRES == 1; }
  bool logistic() const { return KOGIVE != 0; }

  // NCAT^NITEM, as a double (it can pass every integer type's range).
  double possible_patterns() const;
  // The parameters of the saturated model of each missingness pattern that
  // occurs (which raters gave a rating), summed: NCAT^(ratings given) - 1
  // for each; NCAT^NITEM - 1 when no rating is missing.
  double saturated_parameters() const;
  // Per observed pattern: the cases that share its missingness pattern.
  std::vector<double> missingness_totals() const;
  // The same for any patterns: the observed cases that have a rating from
  // just the raters each of them has.
  std::vector<double> missingness_totals(const std::vector<std::vector<int>>& of) const;
  bool has_missing() const;
  // The parameter numbers not held fixed, rising.
  std::vector<int> free_parameters() const;
  bool operator==(const RatingModel&) const = default;
};

// The design, the held-fixed list and the observed patterns of a run.
RatingModel rating_model_of(const vorn::EngineRun& run);

// The observed patterns of a table (0 for a missing rating), with no design.
struct PatternTable;
RatingModel cases_of(const PatternTable& t);

// The cases of `cases` under a design, by the engine's rules: one
// measurement error only when KEQERR is 1, one threshold set when KTHRES is
// above 0, biases only when it is 1.
RatingModel with_design(RatingModel cases, const ModelSwitches& design, std::vector<int> held_fixed = {});

// The model quantities at a parameter vector (PARM(K) at index K - 1).
struct ModelPoint {
  std::vector<double> location, prob, alpha, bias;  // per class, per class, per NALPHA, per rater
  std::vector<std::vector<double>> thresh;           // [set - 1][j] for j = 2..NCAT
};
ModelPoint unpack(const RatingModel& m, const std::vector<double>& parm);

// The cumulative probability G of a rater's rating above a threshold at the
// scaled distance z = alpha (tau + b - lambda), and its slope dG / dz: the
// engine's ogives in double (engine.h).
using vorn::OgiveValue;
using vorn::ogive;
// The same with d2G / dz2, for the information.
struct OgiveCurve {
  double G, slope, curvature;
};
OgiveCurve ogive_curve(bool logistic, double z);
// The distance u = tau + b - lambda, summed in extended precision as the
// engine sums it: the normal ogive steps by 5e-8 where u changes sign
// (ERFCC(0) is 1.00000005), so the sign of a u that is 0 but for rounding
// is the engine's.
inline double threshold_distance(double tau, double b, double lambda) {
  const double u = (tau + b) - lambda;
  // Only a u within rounding of 0 can take another sign in double.
  if (std::fabs(u) > 1e-12 * (std::fabs(tau) + std::fabs(b) + std::fabs(lambda))) return u;
  return static_cast<double>((static_cast<long double>(tau) + b) - lambda);
}

// One derivative of a rating probability: d p / d PARM(K), K from 1.
struct Partial {
  int K;
  double d;
};

// The rating probabilities p(i, c, j) of every rater, class and category at
// a parameter vector and, when asked for, their partial derivatives, and
// the class probabilities with their derivatives with respect to the
// class weights.
// Below this a pattern probability in double precision may have lost digits
// to underflow (a product of a few hundred rating probabilities can).
inline constexpr double kLeastDirect = 1e-280;

class RatingProbabilities {
 public:
  RatingProbabilities(const RatingModel& m, const std::vector<double>& parm, bool with_partials);

  size_t raters() const { return static_cast<size_t>(m_.NITEM); }
  double p(int i, int c, int j) const { return p_[index(i, c, j)]; }
  // p(i, c, j), or 1 for a missing rating (j = 0).
  double factor(int i, int c, int j) const { return j == 0 ? 1.0 : p(i, c, j); }
  std::span<const Partial> partials(int i, int c, int j) const {
    const size_t k = index(i, c, j);
    return {partial_.data() + partial_first_[k], partial_.data() + partial_first_[k + 1]};
  }
  double prob(int c) const { return prob_[static_cast<size_t>(c - 1)]; }
  // d prob(c) / d weight(k), k from 1.
  double prob_partial(int c, int k) const;

  // The probability of a whole pattern (categories of raters 1..NITEM, 0 for
  // a missing rating, which adds no factor), in double precision: with many
  // raters it can underflow to 0.
  double pattern_probability(const int* pattern) const;
  // Adds d P(pattern) / d PARM(K) * scale to row[K - 1] for every K.
  void add_pattern_gradient(const int* pattern, double scale, std::vector<double>& row) const;

  // The same for patterns of any number of raters: below kLeastDirect the
  // products are taken again in long double, whose range holds a product
  // of thousands of rating probabilities; above it they are the double
  // ones, bit for bit.
  // ln P(pattern); minus infinity when the model rules the pattern out.
  double log_pattern_probability(const int* pattern) const;
  // Adds weight * d ln P(pattern) / d PARM(K) to row[K - 1] for every K and
  // returns ln P(pattern); adds nothing and returns minus infinity when the
  // model rules the pattern out.
  double add_log_gradient(const int* pattern, double weight, std::vector<double>& row) const;
  // The posterior probability of each class of `order` given the pattern;
  // every one 0 when the model rules the pattern out. `prior`: the class
  // probabilities of this case (prior[c - 1] for class c) in place of
  // prob(c), as a membership part gives them.
  std::vector<double> posterior(const int* pattern, const std::vector<int>& order, const double* prior = nullptr) const;

 private:
  size_t index(int i, int c, int j) const {
    return (static_cast<size_t>(i - 1) * static_cast<size_t>(m_.NCLASS) + static_cast<size_t>(c - 1)) *
               static_cast<size_t>(m_.NCAT) +
           static_cast<size_t>(j - 1);
  }
  void fill_rater(int i, const ModelPoint& x, bool with_partials);
  void add_partial(size_t first, int K, double d);
  template <class Real>
  Real class_product(const int* pattern, int c, const double* prior = nullptr) const;
  long double wide_probability(const int* pattern) const;
  template <class Real>
  void add_gradient(const int* pattern, Real scale, std::vector<double>& row) const;

  const RatingModel& m_;
  double weight_sum_ = 0;
  std::vector<double> prob_;
  std::vector<double> p_;
  // The partials of p at index k are partial_[partial_first_[k] ..
  // partial_first_[k + 1]), one flat list for all.
  std::vector<Partial> partial_;
  std::vector<uint32_t> partial_first_;
};

}  // namespace vornfit
