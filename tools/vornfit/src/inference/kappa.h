// Agreement of two raters from the square table of their ratings (counts or
// probabilities, row: the first rater's category, column: the second's):
//   observed agreement  P_o = sum_j p_jj;
//   Cohen's kappa (Cohen, 1960)  (P_o - P_e) / (1 - P_e), P_e = sum_j p_j. p_.j;
//   weighted kappa (Cohen, 1968) the same with the agreement weights
//     w_jk = 1 - (j - k)^2 / (J - 1)^2 (quadratic), which make it the
//     intraclass correlation of the category numbers (Fleiss and Cohen, 1973).
// Kappa is NaN when P_e is 1 (both raters gave one category alone).
// And marginal homogeneity of the two raters, the test of no bias between
// them: Stuart's (1955) and Maxwell's (1970) statistic d' V^- d, where d_j
// = n_j. - n_.j and V_jj = n_j. + n_.j - 2 n_jj, V_jk = -(n_jk + n_kj),
// over the categories but the last; V^- is a generalised inverse and the
// degrees of freedom are V's rank (a category neither rater used drops out).
#pragma once

#include <vector>

namespace vornfit {

// w_jk of categories j and k (from 1) of J.
double agreement_weight(int j, int k, int J);

struct TableAgreement {
  double agreement = 0, kappa = 0, weighted_kappa = 0;
};
TableAgreement table_agreement(const std::vector<double>& table, int J);

struct HomogeneityTest {
  double statistic = 0;
  int df = 0;
  double p = 1;  // chi-square with df degrees of freedom; 1 when df is 0
};
HomogeneityTest stuart_maxwell(const std::vector<double>& counts, int J);

// P(chi-square with df degrees of freedom > x).
double chi_square_tail(double x, double df);

}  // namespace vornfit
