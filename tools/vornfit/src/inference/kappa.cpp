/*
 * Turns a square table of two raters' categories into agreement coefficients and into a chi-square
 * test that the two margins are equal. Both read the table row by row, cell (j, k) at j * J + k
 * from 0. The agreement part divides by the table's own total, so counts and proportions give the
 * same result; the test needs raw counts, because its statistic grows with their scale.
 */
#include "inference/kappa.h"

#include <Eigen/Dense>
#include <boost/math/distributions/chi_squared.hpp>
#include <cmath>

namespace vornfit {

double agreement_weight(int j, int k, int J) {
  if (J < 2) return 1;
  // With J = 4, categories 1 and 3 give d = -2/3 and a weight of 1 - 4/9 = 5/9.
  const double d = static_cast<double>(j - k) / (J - 1);
  return 1 - d * d;
}

TableAgreement table_agreement(const std::vector<double>& table, int J) {
  const size_t n = static_cast<size_t>(J);
  std::vector<double> row(n, 0.0), column(n, 0.0);
  double total = 0;
  for (size_t j = 0; j < n; ++j)
    for (size_t k = 0; k < n; ++k) {
      row[j] += table[j * n + k];
      column[k] += table[j * n + k];
      total += table[j * n + k];
    }
  double Po = 0, Pe = 0, Pw = 0, Pew = 0;
  for (size_t j = 0; j < n; ++j)
    for (size_t k = 0; k < n; ++k) {
      const double w = agreement_weight(static_cast<int>(j + 1), static_cast<int>(k + 1), J);
      const double observed = table[j * n + k] / total, chance = row[j] / total * column[k] / total;
      if (j == k) Po += observed, Pe += chance;
      Pw += w * observed;
      Pew += w * chance;
    }
  // The comparison is also false for NaN, so an empty table, whose total of 0 makes the
  // proportions NaN, gives NaN kappas.
  const auto kappa = [](double o, double e) { return e < 1 ? (o - e) / (1 - e) : NAN; };
  return {Po, kappa(Po, Pe), kappa(Pw, Pew)};
}

HomogeneityTest stuart_maxwell(const std::vector<double>& counts, int J) {
  const Eigen::Index m = J - 1;
  const auto n = [&](Eigen::Index j, Eigen::Index k) { return counts[static_cast<size_t>(j * J + k)]; };
  Eigen::VectorXd d = Eigen::VectorXd::Zero(m);
  Eigen::MatrixXd V = Eigen::MatrixXd::Zero(m, m);
  for (Eigen::Index j = 0; j < m; ++j) {
    for (Eigen::Index k = 0; k < J; ++k) {
      d(j) += n(j, k) - n(k, j);
      if (k != j) V(j, j) += n(j, k) + n(k, j);
    }
    for (Eigen::Index k = 0; k < m; ++k)
      if (k != j) V(j, k) = -(n(j, k) + n(k, j));
  }
  HomogeneityTest t;
  // One category leaves nothing to compare, and maxCoeff below needs at least one eigenvalue.
  if (m == 0) return t;
  const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(V);
  const double tolerance = 1e-10 * std::fmax(1.0, eigen.eigenvalues().cwiseAbs().maxCoeff());
  const Eigen::VectorXd projected = eigen.eigenvectors().transpose() * d;
  for (Eigen::Index k = 0; k < m; ++k)
    if (eigen.eigenvalues()(k) > tolerance) {
      t.statistic += projected(k) * projected(k) / eigen.eigenvalues()(k);
      ++t.df;
    }
  t.p = chi_square_tail(t.statistic, t.df);
  return t;
}

double chi_square_tail(double x, double df) {
  // The distribution needs df above 0, which a V without usable eigenvalues does not supply.
  if (df <= 0) return 1;
  if (!(x > 0)) return 1;
  return boost::math::cdf(boost::math::complement(boost::math::chi_squared_distribution<double>(df), x));
}

}  // namespace vornfit
