// Class membership that depends on covariates: each case's class
// probabilities are a function of its own covariate values, beside the
// rater part, which stays as it is (latent class regression, Dayton and
// Macready 1988). The parameters of the membership are the engine's class
// weights, which give the class probabilities where the (centred)
// covariates x are 0, and the coefficients, which follow the engine's
// vector:
//   multinomial  pi_c(x) = w_c exp(x'b_c) / sum_l w_l exp(x'b_l), b_1 = 0
//                (the first class the reference): (C - 1) x covariates
//                coefficients, class 2's first, then class 3's, ...
//   ordinal      P(class <= c | x) = L(theta_c - x'g), theta_c the logit of
//                (w_1 + .. + w_c) / sum w, L the logistic function: one
//                slope per covariate, a larger x'g moving cases to higher
//                classes (a cumulative logit).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vornfit {

enum class MembershipForm { multinomial, ordinal };

// "multinomial", "ordinal".
std::string membership_name(MembershipForm f);
std::optional<MembershipForm> parse_membership(const std::string& name);

// The covariates of the rows of a rating model: the rows are the distinct
// (pattern, covariate profile) pairs, and each row's profile is one of the
// distinct profiles. The profiles are centred at the cases' means, so that
// the class weights are the class probabilities at the mean covariates
// (where the continuum's canonical scale, weighted by them, is taken) and
// the intercepts are theirs; the coefficients are the same either way.
struct Membership {
  MembershipForm form = MembershipForm::multinomial;
  std::vector<std::string> names;             // one per covariate column
  std::vector<std::string> terms;             // per column: the covariate it codes (a factor's dummies share one); empty: each its own
  std::vector<double> centre;                 // per column: its mean over the cases
  std::vector<std::vector<double>> profiles;  // the distinct covariate rows less the centre
  std::vector<uint32_t> profile_of;           // per row of the rating model

  size_t covariates() const { return names.size(); }
  int coefficients(int NCLASS) const;
  bool operator==(const Membership&) const = default;
};

// The number of membership coefficients of a form.
int membership_coefficients(MembershipForm form, int NCLASS, size_t covariates);

// pi_c(x) for c = 1..C into pi[0 .. C): `weights` the C class weights,
// `coefficients` the form's coefficients (layout above).
void class_probabilities(MembershipForm form, size_t C, const double* weights, const double* coefficients,
                         std::span<const double> x, double* pi);

// Adds to the gradient of LL with respect to the weights (grad_weights[0 ..
// C)) and the coefficients (grad_coefficients) what one profile gives:
// `cases[c]` the posterior-weighted cases of the profile in class c (their
// sum the profile's cases) and `pi` its class probabilities.
void add_membership_gradient(MembershipForm form, size_t C, const double* weights, const double* coefficients,
                             std::span<const double> x, const double* pi, const double* cases, double* grad_weights,
                             double* grad_coefficients);

}  // namespace vornfit
