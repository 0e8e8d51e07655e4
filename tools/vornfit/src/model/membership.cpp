#include "model/membership.h"

#include <cmath>
#include <limits>

namespace vornfit {
namespace {

double dot(std::span<const double> x, const double* b) {
  double s = 0;
  for (size_t j = 0; j < x.size(); ++j) s += x[j] * b[j];
  return s;
}

double logistic(double t) { return t >= 0 ? 1 / (1 + std::exp(-t)) : std::exp(t) / (1 + std::exp(t)); }

// The cumulative class weight W_c / S of classes 1..c, c = 1..C - 1, as a
// logit; minus or plus infinity for a cumulative share of 0 or 1.
double cumulative_logit(size_t C, const double* weights, size_t c, double* share = nullptr) {
  double W = 0, S = 0;
  for (size_t l = 0; l < C; ++l) {
    S += weights[l];
    if (l <= c) W += weights[l];
  }
  const double s = W / S;
  if (share) *share = s;
  return std::log(s) - std::log1p(-s);
}

}  // namespace

std::string membership_name(MembershipForm f) { return f == MembershipForm::ordinal ? "ordinal" : "multinomial"; }

std::optional<MembershipForm> parse_membership(const std::string& name) {
  if (name == "multinomial") return MembershipForm::multinomial;
  if (name == "ordinal") return MembershipForm::ordinal;
  return std::nullopt;
}

int membership_coefficients(MembershipForm form, int NCLASS, size_t covariates) {
  if (NCLASS < 2) return 0;
  const int per_class = static_cast<int>(covariates);
  return form == MembershipForm::ordinal ? per_class : (NCLASS - 1) * per_class;
}

int Membership::coefficients(int NCLASS) const { return membership_coefficients(form, NCLASS, covariates()); }

void class_probabilities(MembershipForm form, size_t C, const double* weights, const double* coefficients,
                         std::span<const double> x, double* pi) {
  if (form == MembershipForm::ordinal && C > 1) {
    const double shift = dot(x, coefficients);
    double below = 0;
    for (size_t c = 0; c + 1 < C; ++c) {
      const double upto = logistic(cumulative_logit(C, weights, c) - shift);
      pi[c] = upto - below;
      below = upto;
    }
    pi[C - 1] = 1 - below;
    return;
  }
  // exp(eta_c - top) over their sum, eta_c = ln w_c + x'b_c.
  double top = -std::numeric_limits<double>::infinity();
  for (size_t c = 0; c < C; ++c) {
    pi[c] = std::log(weights[c]) + (c == 0 ? 0.0 : dot(x, coefficients + (c - 1) * x.size()));
    top = std::fmax(top, pi[c]);
  }
  double sum = 0;
  for (size_t c = 0; c < C; ++c) sum += pi[c] = std::exp(pi[c] - top);
  for (size_t c = 0; c < C; ++c) pi[c] /= sum;
}

void add_membership_gradient(MembershipForm form, size_t C, const double* weights, const double* coefficients,
                             std::span<const double> x, const double* pi, const double* cases, double* grad_weights,
                             double* grad_coefficients) {
  if (C < 2) return;
  if (form == MembershipForm::multinomial) {
    // d LL / d eta_c = n_c - n pi_c, n_c the posterior cases of class c.
    double n = 0;
    for (size_t c = 0; c < C; ++c) n += cases[c];
    for (size_t c = 0; c < C; ++c) {
      const double g = cases[c] - n * pi[c];
      if (weights[c] > 0) grad_weights[c] += g / weights[c];
      if (c > 0)
        for (size_t j = 0; j < x.size(); ++j) grad_coefficients[(c - 1) * x.size() + j] += g * x[j];
    }
    return;
  }
  // d LL / d pi_c = n_c / pi_c; pi_c = L_c - L_(c-1), L_c = L(theta_c - x'g)
  // with slope L_c (1 - L_c); theta_c by the weights through the share s_c.
  const double shift = dot(x, coefficients);
  double S = 0;
  for (size_t l = 0; l < C; ++l) S += weights[l];
  auto per_pi = [&](size_t c) { return pi[c] > 0 ? cases[c] / pi[c] : 0.0; };
  double along = 0;
  for (size_t c = 0; c + 1 < C; ++c) {
    double share = 0;
    const double theta = cumulative_logit(C, weights, c, &share);
    const double L = logistic(theta - shift);
    const double d_theta = L * (1 - L) * (per_pi(c) - per_pi(c + 1));
    along += d_theta;
    if (!(share > 0 && share < 1)) continue;
    for (size_t l = 0; l < C; ++l) grad_weights[l] += d_theta * ((l <= c ? 1.0 : 0.0) - share) / (S * share * (1 - share));
  }
  for (size_t j = 0; j < x.size(); ++j) grad_coefficients[j] -= along * x[j];
}

}  // namespace vornfit
