// The latent trait model of rater agreement: the continuum is a standard
// normal trait, and each rater cuts it by the ogives and thresholds of the
// class model (the rater part of rating_model.h: per-rater, bias or common
// thresholds, free or equal measurement error, normal or logistic ogive).
// The trait is integrated by a quadrature rule, and the model at its nodes
// is the located class model with one class per node, its location and
// weight held fixed: the likelihood kernel, its gradient and the rating
// probabilities then serve the trait as they are. The trait's N(0,1) fixes
// the origin and unit that the class model's gauge fixes otherwise.
//
// The rule: equally spaced nodes, kTraitStep apart over -kTraitReach to
// kTraitReach, weighted by the normal density (the trapezoid rule, which
// converges faster than any power of the step for a smooth integrand).
// A steep ogive makes the integrand vary over 1 / alpha, which a rule of
// fixed nodes must resolve up to the search limit alpha 10; Gauss-Hermite
// rules of 401 nodes still err by 1e-3 of a pattern's probability there
// (their nodes spread to +-28). At fits of carcinoma's 7 raters, of 20
// raters and of 5000 cases, their steepest alpha 10, the LL of the
// logistic ogive is within 1e-11 of a rule of step 0.0025 with 601 nodes
// (step 0.03), and errs by 3e-8 with 451 (step 0.04), by 1e-5 with 361.
// The engine's normal ogive steps by 5.2e-8 at its centre, which any rule
// of fixed nodes integrates to some 1e-9 of the LL per case, and a finer
// step does not mend: far below what the approximation itself moves the
// LL off the exact normal ogive's (its 1.2e-7 of a probability). Where a
// rating rounds to probability 0 its node adds nothing (likelihood.h).
#pragma once

#include <vector>

#include "model/latent_points.h"
#include "model/model.h"
#include "model/rating_model.h"

namespace vornfit {

inline constexpr double kTraitStep = 0.03, kTraitReach = 9;

struct QuadratureRule {
  std::vector<double> nodes, weights;  // weights summing to 1
};
// The rule above, or one of another step and reach.
QuadratureRule trait_rule(double step = kTraitStep, double reach = kTraitReach);

// The cases of `cases` under the trait model of `design` (its number of
// classes is the rule's nodes): one class per node, located at it, its
// weight the node's; locations and weights held fixed.
RatingModel trait_design(RatingModel cases, const Model& design, const QuadratureRule& rule = trait_rule());

// The same model on another rule.
RatingModel on_rule(const RatingModel& at_nodes, const QuadratureRule& rule);

// The trait model's own parameters: the rater part of the class model's
// vector, from its first measurement error on.
std::vector<double> trait_parameters(const RatingModel& at_nodes, const std::vector<double>& parm);
// The class model's vector at the rule's nodes of a trait vector.
std::vector<double> at_nodes(const QuadratureRule& rule, const std::vector<double>& trait_parm);

// The trait's latent points (latent_points.h): the rule's nodes, each with
// its weight and every rater's rating probabilities there.
LatentPoints trait_points(const RatingModel& at_nodes, const std::vector<double>& parm);

// A case's trait score: the posterior mean of the trait given its ratings
// (EAP) and the posterior standard deviation.
struct TraitScore {
  double eap = 0, sd = 0;
};
// `nodes`: the points' locations on the trait.
TraitScore trait_score(const LatentPoints& points, const std::vector<double>& nodes, const std::vector<int>& pattern);

// The correlation of two raters' latent impressions (trait plus each
// rater's error: normal of variance 1 / alpha^2, or logistic of the
// ogive's scale), which for two raters is the polychoric correlation of
// their table; and the correlation of one rater's impression with the trait.
double error_variance(bool logistic, double alpha);
double impression_correlation(bool logistic, double alpha_i, double alpha_l);
double trait_correlation(bool logistic, double alpha);

}  // namespace vornfit
