/*
 * Works out how often each rater alone puts a case in its own class, and how that figure moves
 * with the parameters. The values come from the latent points, by one set of weights or averaged
 * over the profiles. The partials come in two forms: a dense matrix over the whole vector when
 * there are covariates, and a sparse one over the free parameters, which rater_accuracy passes to
 * the delta method for the standard errors.
 */
#include "inference/rater_accuracy.h"

#include <algorithm>
#include <Eigen/SparseCore>

#include "inference/standard_errors.h"
#include "model/membership.h"

namespace vornfit {

namespace {

// With weights 0.6 and 0.4, category 1 rated with 0.9 and 0.2 and category 2 with 0.1 and 0.8, the
// largest products are 0.54 and 0.32, so the accuracy is 0.86.
double accuracy_of(const LatentPoints& x, int i, const double* w) {
  double a = 0;
  for (int j = 1; j <= x.categories; ++j) {
    double most = 0;
    for (int t = 0; t < x.points(); ++t) most = std::max(most, w[t] * x.p(i, t, j));
    a += most;
  }
  return a;
}

}  // namespace

std::vector<double> rater_accuracies(const LatentPoints& x) {
  std::vector<double> out;
  for (int i = 1; i <= x.raters; ++i) {
    // Without shares there is a single set of weights and nothing to average.
    if (x.share.empty()) {
      out.push_back(accuracy_of(x, i, x.weight.data()));
      continue;
    }
    double a = 0;
    for (int v = 0; v < x.profiles(); ++v) a += x.share[static_cast<size_t>(v)] * accuracy_of(x, i, x.weights_of(v));
    out.push_back(a);
  }
  return out;
}

Eigen::MatrixXd accuracy_partials(const RatingModel& m, const Membership& b, const std::vector<double>& parm) {
  const RatingProbabilities r(m, parm, true);
  const LatentPoints x = membership_points(m, b, parm);
  const size_t C = static_cast<size_t>(m.NCLASS), J = static_cast<size_t>(m.NCAT), P = b.coefficients(m.NCLASS);
  const double* weights = parm.data() + m.weights();
  const double* coefficients = parm.data() + m.NPARM;
  Eigen::MatrixXd D = Eigen::MatrixXd::Zero(m.NITEM, static_cast<Eigen::Index>(parm.size()));
  // Per category and class, the share-weighted class probabilities of the
  // profiles whose largest it is; per profile and class, the share-weighted
  // rating probabilities of the categories whose largest it is.
  std::vector<double> most(J * C), by_class(C), pi_cases(C), grad_weights(C), grad_coefficients(P);
  for (int i = 1; i <= m.NITEM; ++i) {
    // These three gather over all the profiles of one rater, so they are cleared per rater;
    // by_class belongs to one profile and is cleared inside the loop.
    std::fill(most.begin(), most.end(), 0.0);
    std::fill(grad_weights.begin(), grad_weights.end(), 0.0);
    std::fill(grad_coefficients.begin(), grad_coefficients.end(), 0.0);
    for (int v = 0; v < x.profiles(); ++v) {
      const double* w = x.weights_of(v);
      const double s = x.share[static_cast<size_t>(v)];
      std::fill(by_class.begin(), by_class.end(), 0.0);
      for (size_t j = 0; j < J; ++j) {
        size_t top = 0;
        for (size_t t = 1; t < C; ++t)
          if (w[t] * x.p(i, static_cast<int>(t), static_cast<int>(j + 1)) > w[top] * x.p(i, static_cast<int>(top), static_cast<int>(j + 1))) top = t;
        // The term s w p has the partials s w dp and s p dw, and the factors of dp and dw are kept
        // apart. With s = 0.5, w = 0.6 and p = 0.8, most gains 0.3 and by_class 0.4.
        most[j * C + top] += s * w[top];
        by_class[top] += s * x.p(i, static_cast<int>(top), static_cast<int>(j + 1));
      }
      // sum_t by_class_t d w_t: the membership's LL gradient with by_class_t w_t
      // cases in class t (membership.h).
      for (size_t t = 0; t < C; ++t) pi_cases[t] = by_class[t] * w[t];
      add_membership_gradient(b.form, C, weights, coefficients, b.profiles[static_cast<size_t>(v)], w, pi_cases.data(),
                              grad_weights.data(), grad_coefficients.data());
    }
    // The rating probabilities do not depend on the profile here, so their partials are taken
    // once, after the profiles are summed. A class that is never the largest for a category keeps
    // a 0 and is skipped.
    for (size_t j = 0; j < J; ++j)
      for (size_t t = 0; t < C; ++t)
        if (most[j * C + t] != 0)
          for (const Partial& d : r.partials(i, static_cast<int>(t + 1), static_cast<int>(j + 1)))
            D(i - 1, d.K - 1) += most[j * C + t] * d.d;
    // Here t counts from 0, so the first weight's column is m.weights() itself; the coefficients
    // follow the engine's NPARM parameters.
    for (size_t t = 0; t < C; ++t) D(i - 1, m.weights() + static_cast<Eigen::Index>(t)) += grad_weights[t];
    for (size_t q = 0; q < P; ++q) D(i - 1, m.NPARM + static_cast<Eigen::Index>(q)) += grad_coefficients[q];
  }
  return D;
}

namespace {

// Row i - 1: d accuracy_i / d PARM over info.free, from each category's
// largest w_t p(i, t, j) (the first of equals, as rater_accuracies takes
// it), whose partials are p d w_t + w_t d p.
QuantityJacobian accuracy_partials(const Information& info, const RatingModel& m, const std::vector<double>& parm,
                                   const std::vector<int>& order) {
  const RatingProbabilities r(m, parm, true);
  // Maps a parameter number, from 1, to its column among the free ones; a negative entry marks a
  // parameter outside the information, whose partials are dropped.
  const std::vector<int> column = information_columns(info, m);
  std::vector<Eigen::Triplet<double>> partials;
  for (int i = 1; i <= m.NITEM; ++i)
    for (int j = 1; j <= m.NCAT; ++j) {
      // `order` holds class numbers from 1 and must not be empty.
      int c = order[0];
      for (int t : order)
        if (r.prob(t) * r.p(i, t, j) > r.prob(c) * r.p(i, c, j)) c = t;
      for (const Partial& d : r.partials(i, c, j))
        if (const int q = column[static_cast<size_t>(d.K)]; q >= 0) partials.emplace_back(i - 1, q, r.prob(c) * d.d);
      // Runs over the weights of all classes, not of c alone, since the probability of c can move
      // with the others' weights too.
      for (int k = 1; k <= m.NCLASS; ++k)
        if (const int q = column[static_cast<size_t>(m.weights() + k)]; q >= 0)
          partials.emplace_back(i - 1, q, r.p(i, c, j) * r.prob_partial(c, k));
    }
  QuantityJacobian D(m.NITEM, static_cast<Eigen::Index>(info.free.size()));
  D.setFromTriplets(partials.begin(), partials.end());  // sums the partials of a parameter
  return D;
}

}  // namespace

std::vector<RaterAccuracy> rater_accuracy(const Information& info, const RatingModel& m, const std::vector<double>& parm,
                                          const std::vector<int>& order) {
  // Values and standard errors are matched by position, rater i + 1 at index i in both.
  const std::vector<double> value = rater_accuracies(class_points(m, parm, order));
  const QuantityErrors se = delta_method(info, accuracy_partials(info, m, parm, order), false);
  std::vector<RaterAccuracy> out;
  for (size_t i = 0; i < value.size(); ++i)
    out.push_back({static_cast<int>(i + 1), "accuracy", value[i], se.se[i], se.note[i]});
  return out;
}

}  // namespace vornfit
