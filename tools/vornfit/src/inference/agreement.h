// How the raters of a fit agree, in the data and by the model.
//   Per pair of raters: the observed agreement, Cohen's kappa and the
//   quadratic weighted kappa (kappa.h) of the cases that both rated,
//   beside the same of the joint table the model implies for the pair,
//   and the Stuart-Maxwell test of their marginal homogeneity (no bias
//   between them) on those cases.
//   The panel: Fleiss' kappa (Fleiss, 1971) over the cases rated by 2
//   raters or more, the mean agreement of each case's pairs of ratings
//   against the agreement by chance of the pooled proportions of the
//   categories; with missing ratings each case counts with the raters it
//   has (the extension of Fleiss' kappa to varying numbers of raters).
//   The implied value puts the model's expectations of both for the same
//   raters of each case in their place.
#pragma once

#include <cstdint>
#include <vector>

#include "inference/kappa.h"
#include "model/latent_points.h"

namespace vornfit {

struct PairAgreement {
  int a = 0, b = 0;  // raters from 1, a < b
  double cases = 0;  // that both rated
  TableAgreement observed, implied;
  HomogeneityTest homogeneity;
};

struct PanelKappa {
  double cases = 0;  // rated by 2 raters or more
  double observed = NAN, implied = NAN;
};

struct RaterAgreement {
  std::vector<PairAgreement> pairs;  // in rater order
  PanelKappa fleiss;
};

// The observed table of raters a and b (from 1) of the cases that both
// rated, as implied_pair_table lays it out.
std::vector<double> observed_pair_table(const RatingModel& m, int a, int b);

// Fleiss' kappa of the cases of m (patterns and frequencies).
double fleiss_kappa(const RatingModel& m);

// A pair's agreement in its observed table (`implied` left as it is).
PairAgreement observed_agreement(int a, int b, const std::vector<double>& table, int categories);
// Every pair's, in rater order.
std::vector<PairAgreement> observed_agreements(const RatingModel& m);

// `x`: the fitted model's points; m: its cases; `profile_of`: when x has
// profiles (latent_points.h), the profile of each pattern of m.
RaterAgreement rater_agreement(const RatingModel& m, const LatentPoints& x, const std::vector<uint32_t>& profile_of = {});
// The same from every pair's observed agreement (observed_agreements),
// counted already.
RaterAgreement rater_agreement(const RatingModel& m, const LatentPoints& x, std::vector<PairAgreement> observed,
                               const std::vector<uint32_t>& profile_of = {});

}  // namespace vornfit
