// The accuracy, agreement and panel design of fits whose cases differ in
// their class probabilities, held against the same worked out case by
// case here: each case (a row of a covariate model, a group's case) with
// its own class probabilities and rater probabilities, its panel's
// patterns listed one by one, its pairs' agreement summed pair by pair;
// and their standard errors against the delta method on the likelihood's
// curvature by differences, and against the covariate model of the groups'
// dummies, which is the model of groups with shared rater blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "estimation/gradient_fit.h"
#include "estimation/group_fit.h"
#include "group_fixtures.h"
#include "inference/group_analysis.h"
#include "inference/membership_fit.h"
#include "inference/profile_agreement.h"
#include "inference/rater_accuracy.h"
#include "model/covariate_rows.h"
#include "model/latent_points.h"
#include "model/likelihood.h"

namespace vornfit {
namespace {

using namespace testing;

// A kind of case: its share of the cases, its class probabilities and its
// model's rating probabilities (the weights of `rating` unused).
struct CaseKind {
  double share = 0;
  std::vector<double> w;
  LatentPoints rating;
};
// A case's pattern (0 missing), frequency and kind.
struct KindCase {
  std::vector<int> pattern;
  double freq = 0;
  size_t kind = 0;
};

double accuracy_by_kind(const std::vector<CaseKind>& kinds, int i) {
  double a = 0;
  for (const CaseKind& k : kinds)
    for (int j = 1; j <= k.rating.categories; ++j) {
      double most = 0;
      for (size_t t = 0; t < k.w.size(); ++t) most = std::max(most, k.w[t] * k.rating.p(i, static_cast<int>(t), j));
      a += k.share * most;
    }
  return a;
}

// Every pattern of the raters S listed, each kind's largest joint
// probability summed.
double panel_by_kind(const std::vector<CaseKind>& kinds, const std::vector<int>& S) {
  const int J = kinds.front().rating.categories;
  std::vector<int> x(S.size(), 1);
  double a = 0;
  for (;;) {
    for (const CaseKind& k : kinds) {
      double most = 0;
      for (size_t t = 0; t < k.w.size(); ++t) {
        double q = k.w[t];
        for (size_t l = 0; l < S.size(); ++l) q *= k.rating.p(S[l], static_cast<int>(t), x[l]);
        most = std::max(most, q);
      }
      a += k.share * most;
    }
    size_t l = 0;
    while (l < x.size() && x[l] == J) x[l++] = 1;
    if (l == x.size()) return a;
    ++x[l];
  }
}

double pair_by_kind(const std::vector<CaseKind>& kinds, int a, int b, int ja, int jb) {
  double P = 0;
  for (const CaseKind& k : kinds)
    for (size_t t = 0; t < k.w.size(); ++t)
      P += k.share * k.w[t] * k.rating.p(a, static_cast<int>(t), ja) * k.rating.p(b, static_cast<int>(t), jb);
  return P;
}

// Fleiss' kappa with each case's agreement of pairs and ratings by
// category replaced by what its own kind expects.
double implied_fleiss_by_kind(const std::vector<CaseKind>& kinds, const std::vector<KindCase>& cases) {
  const int J = kinds.front().rating.categories;
  double cases_rated = 0, agreement = 0, ratings = 0;
  std::vector<double> category(static_cast<size_t>(J), 0.0);
  for (const KindCase& c : cases) {
    const CaseKind& k = kinds[c.kind];
    std::vector<int> S;
    for (size_t i = 0; i < c.pattern.size(); ++i)
      if (c.pattern[i] > 0) S.push_back(static_cast<int>(i + 1));
    if (S.size() < 2) continue;
    double agree = 0, pairs = 0;
    for (size_t u = 0; u < S.size(); ++u)
      for (size_t v = u + 1; v < S.size(); ++v, ++pairs)
        for (size_t t = 0; t < k.w.size(); ++t)
          for (int j = 1; j <= J; ++j) agree += k.w[t] * k.rating.p(S[u], static_cast<int>(t), j) * k.rating.p(S[v], static_cast<int>(t), j);
    cases_rated += c.freq;
    agreement += c.freq * agree / pairs;
    ratings += c.freq * static_cast<double>(S.size());
    for (int i : S)
      for (size_t t = 0; t < k.w.size(); ++t)
        for (int j = 1; j <= J; ++j) category[static_cast<size_t>(j - 1)] += c.freq * k.w[t] * k.rating.p(i, static_cast<int>(t), j);
  }
  double Pe = 0;
  for (double n : category) Pe += (n / ratings) * (n / ratings);
  return (agreement / cases_rated - Pe) / (1 - Pe);
}

// The points' accuracy, implied pairs and panel against the kinds'.
// `simulated`: the tolerance of a panel row found by simulation.
void expect_what_each_kind_says(const LatentPoints& x, const std::vector<CaseKind>& kinds, double simulated) {
  const std::vector<double> accuracy = rater_accuracies(x);
  for (int i = 1; i <= x.raters; ++i) EXPECT_NEAR(accuracy[static_cast<size_t>(i - 1)], accuracy_by_kind(kinds, i), 1e-12) << "rater " << i;
  for (int a = 1; a <= x.raters; ++a)
    for (int b = a + 1; b <= x.raters; ++b) {
      const std::vector<double> table = implied_pair_table(x, a, b);
      for (int j = 1; j <= x.categories; ++j)
        for (int k = 1; k <= x.categories; ++k)
          EXPECT_NEAR(table[static_cast<size_t>((j - 1) * x.categories + k - 1)], pair_by_kind(kinds, a, b, j, k), 1e-12);
    }
  const PanelDesign d = panel_design(x);
  ASSERT_EQ(d.rows.size(), static_cast<size_t>(x.raters));
  EXPECT_NEAR(d.rows[0].average, std::accumulate(accuracy.begin(), accuracy.end(), 0.0) / x.raters, 1e-12);
  for (const PanelRow& r : d.rows) {
    ASSERT_TRUE(r.every_subset);
    std::vector<int> S(static_cast<size_t>(r.k));
    std::iota(S.begin(), S.end(), 1);
    double sum = 0, count = 0, best = 0;
    do {
      const double a = panel_by_kind(kinds, S);
      sum += a, ++count, best = std::max(best, a);
      // The next k-subset of 1..raters.
      int l = r.k - 1;
      while (l >= 0 && S[static_cast<size_t>(l)] == x.raters - (r.k - 1 - l)) --l;
      if (l < 0) break;
      ++S[static_cast<size_t>(l)];
      for (int m = l + 1; m < r.k; ++m) S[static_cast<size_t>(m)] = S[static_cast<size_t>(m - 1)] + 1;
    } while (true);
    const double tolerance = r.exact ? 1e-12 : simulated;
    EXPECT_NEAR(r.average, sum / count, tolerance) << r.k << " raters";
    EXPECT_NEAR(r.best, best, tolerance) << r.k << " raters";
  }
}

// A covariate model of the groups' cases: class 2 more likely with a
// covariate shared by two rows at a time, and rater 4's rating missing where it is
// high, so that who is rated by whom follows the class probabilities.
TEST(ProfileAgreement, CovariateFitsClassifyEachCaseByItsOwnClassProbabilities) {
  Stacked s = stacked(three_groups(0.3));
  std::vector<std::vector<double>> covariate;
  for (size_t r = 0; r < s.patterns.size(); ++r) {
    covariate.push_back({0.04 * static_cast<double>(r / 2)});
    if (r % 3 == 0 && r > s.patterns.size() / 2) s.patterns[r][3] = 0;
  }
  const CovariateRows rows = covariate_rows(4, 3, s.patterns, covariate, {"x"}, MembershipForm::multinomial, s.weights);
  const RatingModel m = with_design(rows.cases, kGroupDesign);
  const Membership& b = rows.membership;
  // Exact to 3 raters, simulated for 4 (latent_points.h).
  ASSERT_GT(b.profiles.size() * 81, 4096u);
  ASSERT_LE(b.profiles.size() * 27, 4096u);
  std::vector<double> parm = truth(0.4, 0);
  parm.push_back(1.5);
  const LatentPoints rating = class_points(m, parm, {1, 2});
  std::vector<CaseKind> kinds;
  std::vector<KindCase> cases;
  for (size_t r = 0; r < m.patterns.size(); ++r) {
    const double odds = parm[3] / parm[2] * std::exp(1.5 * b.profiles[b.profile_of[r]][0]);
    kinds.push_back({m.freq[r] / m.N, {1 / (1 + odds), odds / (1 + odds)}, rating});
    cases.push_back({m.patterns[r], m.freq[r], r});
  }
  const LatentPoints x = membership_points(m, b, parm);
  expect_what_each_kind_says(x, kinds, 0.005);
  const double by_kind = implied_fleiss_by_kind(kinds, cases);
  EXPECT_NEAR(rater_agreement(m, x, b.profile_of).fleiss.implied, by_kind, 1e-12);
  // Taking every case's class probabilities as the mean's misses it.
  EXPECT_GT(std::fabs(rater_agreement(m, x).fleiss.implied - by_kind), 1e-3);
}

// The accuracies' analytic partials against central differences, for
// both forms of membership, at a point of every parameter of its own.
TEST(ProfileAgreement, CovariateAccuracyPartialsAreTheAccuraciesSlopes) {
  const Stacked s = stacked(three_groups(0.3));
  std::vector<std::vector<double>> covariate;
  for (size_t r = 0; r < s.patterns.size(); ++r) covariate.push_back({0.1 * static_cast<double>(r % 7), r % 2 ? 1.0 : -0.5});
  for (const MembershipForm form : {MembershipForm::multinomial, MembershipForm::ordinal}) {
    const CovariateRows rows = covariate_rows(4, 3, s.patterns, covariate, {"x", "z"}, form, s.weights);
    const RatingModel m = with_design(rows.cases, ModelSwitches{3, 0, 0, 0});
    std::vector<double> parm{-1.0, 0.2, 1.1, 0.3, 0.45, 0.25};
    for (int i = 0; i < 4; ++i) parm.push_back(1.1 - 0.2 * i);
    for (int i = 0; i < 4; ++i) parm.insert(parm.end(), {-0.5 + 0.1 * i, 0.6 - 0.05 * i});
    for (int q = 0; q < rows.membership.coefficients(3); ++q) parm.push_back(0.4 - 0.3 * q);
    const Eigen::MatrixXd D = accuracy_partials(m, rows.membership, parm);
    for (size_t K = 0; K < parm.size(); ++K) {
      std::vector<double> up = parm, down = parm;
      up[K] += 1e-6;
      down[K] -= 1e-6;
      const std::vector<double> a = rater_accuracies(membership_points(m, rows.membership, up)),
                                b = rater_accuracies(membership_points(m, rows.membership, down));
      for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(D(i, static_cast<Eigen::Index>(K)), (a[static_cast<size_t>(i)] - b[static_cast<size_t>(i)]) / 2e-6, 1e-6)
            << membership_name(form) << ", rater " << i + 1 << ", parameter " << K + 1;
    }
  }
}

// Groups with every block their own: each group's cases by its own model.
TEST(ProfileAgreement, GroupFitsClassifyEachCaseByItsOwnGroupsModel) {
  std::vector<PatternTable> tables = three_groups(0.4);
  for (size_t k = 0; k < tables[2].patterns.size(); k += 2) tables[2].patterns[k][0] = 0;
  GroupFit f;
  f.groups = groups_of(tables);
  f.parm = {truth(0.5, 0), truth(0.3, 0.4), truth(0.7, 0)};
  f.parm[1][4] = 2.0;  // group 2's rater 1 far more accurate
  double N = 0;
  for (const RatingModel& g : f.groups) N += g.N;
  std::vector<CaseKind> kinds;
  std::vector<KindCase> cases;
  for (size_t g = 0; g < f.groups.size(); ++g) {
    const std::vector<double>& p = f.parm[g];
    kinds.push_back({f.groups[g].N / N, {p[2] / (p[2] + p[3]), p[3] / (p[2] + p[3])}, class_points(f.groups[g], p, {1, 2})});
    for (size_t r = 0; r < f.groups[g].patterns.size(); ++r) cases.push_back({f.groups[g].patterns[r], f.groups[g].freq[r], g});
  }
  expect_what_each_kind_says(group_points(f.groups, f.parm), kinds, 0);
  EXPECT_NEAR(group_agreement(f).agreement.fleiss.implied, implied_fleiss_by_kind(kinds, cases), 1e-12);
}

// Two groups of the same raters, differing in their class probabilities.
std::vector<PatternTable> two_groups() { return {draw(truth(0.5, 0), 400, 11), draw(truth(0.3, 0), 350, 12)}; }

GroupFit shared_rater_fit() {
  GroupFit f;
  f.groups = groups_of(two_groups());
  f.freedom = GroupFreedom{};
  f.levels = {"g1", "g2"};
  f.starts.push_back({1, fit_groups(f.groups, f.freedom, {truth(0.5, 0)}, 0), 0});
  EXPECT_TRUE(f.starts[0].estimate.converged);
  return analyse_groups(std::move(f));
}

// Against the delta method over a parametrisation of the test's own: the
// invariances fixed by holding each group's weight of class 2, the
// location of class 1 and the error of rater 1, the covariance the inverse
// Hessian of the LL by differences, the accuracies' partials by
// differences of the case-by-case sums.
TEST(ProfileAgreement, GroupAccuracyErrorsAreTheDeltaMethodOnTheLikelihoodsCurvature) {
  const GroupFit f = shared_rater_fit();
  ASSERT_EQ(f.no_errors, "");
  const std::vector<double> free = f.best().estimate.free;
  GroupedKernel kernel(f.groups, f.freedom);
  const GroupMap& map = kernel.map();
  std::vector<std::vector<size_t>> moved;
  for (size_t k = 0; k < map.size(); ++k)
    if (k != 0 && k != 3 && k != 4 && k != map.index(1, 3)) moved.push_back({k});
  const Eigen::MatrixXd V = difference_covariance(kernel, free, moved);
  const auto accuracy = [&](const std::vector<double>& x, int i) {
    std::vector<CaseKind> kinds;
    std::vector<double> p(map.per_group_size());
    for (size_t g = 0; g < map.groups(); ++g) {
      map.to_group(x, g, p);
      kinds.push_back({f.groups[g].N / 750, {p[2] / (p[2] + p[3]), p[3] / (p[2] + p[3])}, class_points(f.groups[g], p, {1, 2})});
    }
    return accuracy_by_kind(kinds, i);
  };
  ASSERT_EQ(f.accuracy.size(), 4u);
  for (int i = 1; i <= 4; ++i) {
    Eigen::VectorXd d(static_cast<Eigen::Index>(moved.size()));
    for (size_t q = 0; q < moved.size(); ++q) {
      std::vector<double> up = free, down = free;
      up[moved[q][0]] += 1e-6;
      down[moved[q][0]] -= 1e-6;
      d(static_cast<Eigen::Index>(q)) = (accuracy(up, i) - accuracy(down, i)) / 2e-6;
    }
    const double se = std::sqrt(d.dot(V * d));
    const RaterAccuracy& a = f.accuracy[static_cast<size_t>(i - 1)];
    EXPECT_NEAR(a.value, accuracy(free, i), 1e-12);
    ASSERT_TRUE(a.se) << a.se_note;
    EXPECT_NEAR(*a.se, se, 1e-3 * se) << "rater " << i;
  }
}

// The covariate model of group 2's dummy is the model of the two groups
// with shared rater blocks: the same accuracies and standard errors, by
// the other model's information.
TEST(ProfileAgreement, TheGroupsDummyGivesTheGroupsAccuracyAndItsErrors) {
  const GroupFit grouped = shared_rater_fit();
  const Stacked s = stacked(two_groups());
  std::vector<std::vector<double>> dummy;
  for (size_t g : s.group_of) dummy.push_back({g == 1 ? 1.0 : 0.0});
  const CovariateRows rows = covariate_rows(4, 3, s.patterns, dummy, {"g2"}, MembershipForm::multinomial, s.weights);
  const RatingModel m = with_design(rows.cases, kGroupDesign);
  const GradientEstimate e = fit_by_gradient(m, truth(0.5, 0), 0, &rows.membership);
  ASSERT_TRUE(e.converged);
  const MembershipFit covariate = analyse_membership(m, rows.membership, {{1, e.parm, loglikelihood(m, rows.membership, e.parm), true, 0, 0}}, 0, 1);
  ASSERT_EQ(covariate.accuracy.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const RaterAccuracy &a = covariate.accuracy[i], &g = grouped.accuracy[i];
    EXPECT_NEAR(a.value, g.value, 1e-6) << "rater " << i + 1;
    ASSERT_TRUE(a.se && g.se);
    EXPECT_NEAR(*a.se, *g.se, 1e-3 * *g.se) << "rater " << i + 1;
  }
}

}  // namespace
}  // namespace vornfit
