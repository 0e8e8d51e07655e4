// The model's own likelihood of the observed ratings at a parameter vector:
// the probabilities of RatingModel, without the objective's floor on the
// expected frequencies.
#pragma once

#include <Eigen/Dense>
#include <cmath>
#include <cstdint>
#include <vector>

#include "model/membership.h"
#include "model/rating_model.h"
#include "run/engine.h"

namespace vornfit {

// An observed pattern that the model gives less than this fraction of its
// probability under independence (the product of each rating's observed
// share) is one the model all but rules out: the fit is degenerate. The
// fraction is the objective's floor. Measured against independence, not
// against 1, so that a pattern of many raters, whose probability is small
// under any model, is not taken for one ruled out.
inline constexpr double kRuledOut = vorn::kExpectedFloor;

struct Likelihood {
  // LL = sum F ln P over the observed patterns (P = E / N); minus infinity
  // when the model gives an observed pattern a probability of 0 or less.
  double LL = 0;
  // Against the saturated model of each missingness pattern g (of all
  // patterns when no rating is missing), with E = N_g P and N_g the cases
  // of g: G2 = 2 sum F ln(F / E), infinite with LL, and Pearson's X2 over
  // every pattern g's ratings can take: the unobserved ones expect N_g -
  // sum E cases together, so X2 = sum F^2 / E - N.
  double G2 = 0;
  double X2 = 0;
  // The least ratio of an observed pattern's probability to its
  // probability under independence, as its natural log.
  double least_log_ratio = 0;
  bool degenerate() const { return least_log_ratio < std::log(kRuledOut); }
  bool operator==(const Likelihood&) const = default;
};

// The observed patterns of a model laid out once for many evaluations of its
// likelihood and gradient, as a fit takes them: each pattern's given
// ratings as a flat list of (rater, category) cells, so that a missing
// rating costs nothing, its missingness group and its probability under
// independence; and the working tables, kept from one evaluation to the
// next, so that an evaluation allocates nothing.
//
// The gradient is taken by counts: each pattern adds its posterior-weighted
// frequency F Q_c / P to the count of every (rater, category, class) cell it
// has, and the ogive's derivatives are applied once per rater, class and
// threshold at the end, d LL = sum over cells of count / p times d p. A
// pattern whose class products leave the range a double holds with all its
// digits (or are 0) gives instead F d P / P in long double by products of
// the other raters, which divide no probability out.
//
// With a membership part each row of `m` (a pattern of one covariate
// profile) has its profile's class probabilities, and the vector goes on
// after the engine's NPARM with the membership coefficients; the posterior
// cases of each profile and class carry the slope to the weights and the
// coefficients.
//
// When every class weight is held fixed (the nodes of the trait's rule,
// trait_model.h) the weights get no slope, their entries staying 0, and a
// class with a rating of probability 0 adds nothing, as one below a
// double's range does: that rating's probability is below the rounding of
// 1 - G (2^-53) and its slope no more than alpha z times that, beside the
// nodes about it that carry the pattern. Each such pattern would otherwise be taken by products, at
// a cost of the classes squared: hundreds of nodes, in every pattern once
// an ogive is steep.
class LikelihoodKernel {
 public:
  // `m` and `membership` must outlive the kernel.
  explicit LikelihoodKernel(const RatingModel& m, const Membership* membership = nullptr);
  const RatingModel& model() const { return m_; }
  const Membership* membership() const { return membership_; }
  // NPARM and the membership coefficients.
  size_t parameters() const;

  // As loglikelihood_and_gradient.
  double value_and_gradient(const std::vector<double>& parm, std::vector<double>& gradient);
  // As likelihood().
  Likelihood likelihood(const std::vector<double>& parm);

 private:
  void fill_tables(const std::vector<double>& parm, bool with_slopes);
  void fill_memberships(const std::vector<double>& parm);
  void add_membership_slopes(const std::vector<double>& parm, std::vector<double>& gradient) const;
  const double* prior(size_t k) const { return prob_.data() + profile_[k] * classes_; }
  double class_products(size_t k);
  bool has_zero(size_t k, size_t c) const;
  template <size_t kClasses>
  void count_patterns(std::vector<double>& gradient, double& LL, double& counted, bool& any_direct);
  double add_by_products(size_t k, std::vector<double>& gradient);
  double wide_log_probability(size_t k);

  const RatingModel& m_;
  const Membership* membership_ = nullptr;
  size_t classes_ = 0, cats_ = 0;
  std::vector<uint32_t> profile_;  // per row: its covariate profile (0 without a membership part)
  std::vector<uint32_t> cell_;    // per given rating: (rater, category) as an offset into the tables
  std::vector<uint32_t> first_;   // pattern k's cells: cell_[first_[k] .. first_[k + 1])
  std::vector<double> group_;     // cases of pattern k's missingness group
  std::vector<double> log_independence_;
  // Per evaluation: rating probabilities p and counts by (rater, category)
  // then class; per (rater, class, threshold) the ogive's slope dG / dz and
  // the distance u; class probabilities (per profile and class), products
  // and posterior weights (the cases per profile and class).
  std::vector<double> p_, count_, direct_, slope_, u_, prob_, q_, class_count_;
  std::vector<long double> wide_q_, before_, after_;
  std::vector<double> alpha_, bias_;
  double weight_sum_ = 0;
  bool weights_held_ = false;
};

Likelihood likelihood(const RatingModel& m, const std::vector<double>& parm);
// The LL of a model with a membership part at its whole vector.
double loglikelihood(const RatingModel& m, const Membership& membership, const std::vector<double>& parm);

// d LL / d PARM(K) at index K - 1. REQUIRES: every observed P above 0.
std::vector<double> loglikelihood_gradient(const RatingModel& m, const std::vector<double>& parm);

// LL, and its gradient in `gradient` (resized to NPARM); minus infinity,
// with the gradient left at 0, when an observed pattern has P <= 0.
double loglikelihood_and_gradient(const RatingModel& m, const std::vector<double>& parm, std::vector<double>& gradient);

// d2 LL / d PARM(K) d PARM(L) at (K - 1, L - 1), analytic, from the
// observed patterns first .. last - 1 alone (the sum over ranges is the
// whole): for each pattern, sum over classes of post_c (d2 ln Q_c + (d_c -
// s)(d_c - s)'), d_c = d ln Q_c and s = sum post_c d_c its score (Louis,
// 1982). The first part is taken by counts, as the gradient is; the second
// is an outer product, a row per pattern and class but one.
Eigen::MatrixXd loglikelihood_hessian(const RatingModel& m, const std::vector<double>& parm, size_t first, size_t last);

}  // namespace vornfit
