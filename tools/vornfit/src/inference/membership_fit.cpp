/*
 * Fits models whose class probabilities depend on covariates, and derives what is reported of
 * them. fit_memberships checks the covariates, runs the starts of all models as one list of jobs,
 * and gives each model's starts to analyse_membership; a stored estimate can enter there directly.
 * That step computes the information matrix first, because the standard errors, Wald tests and
 * accuracies all draw on it. Parameter vectors hold the NPARM rating parameters, then the
 * coefficients, and parameter numbers count from 1.
 */
#include "inference/membership_fit.h"

#include <algorithm>
#include <atomic>
#include <boost/math/special_functions/gamma.hpp>
#include <cmath>
#include <limits>
#include <memory>

#include "base/tool_error.h"
#include "model/identification.h"
#include "parallel/parallel_fit.h"
#include "parallel/worker_threads.h"

namespace vornfit {
namespace {

// The covariates with a constant must have full column rank over the
// profiles (a profile's repeats add no direction).
void check_covariate_rank(const Membership& b) {
  // The extra column is the constant. Dummies for all three levels of a factor would add up to it,
  // giving rank 3 with 4 columns, and a covariate with one value throughout is a multiple of it.
  const Eigen::Index P = static_cast<Eigen::Index>(b.covariates()) + 1;
  Eigen::MatrixXd X(static_cast<Eigen::Index>(b.profiles.size()), P);
  for (size_t r = 0; r < b.profiles.size(); ++r) {
    X(static_cast<Eigen::Index>(r), 0) = 1;
    for (size_t j = 0; j < b.covariates(); ++j) X(static_cast<Eigen::Index>(r), static_cast<Eigen::Index>(j) + 1) = b.profiles[r][j];
  }
  Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(X);
  if (qr.rank() < P)
    throw ToolError("--covariates: the covariates " + std::string(b.names.size() > 1 ? "are linearly dependent" : "are constant") +
                    " over the cases (with the intercept), so their coefficients are not identified");
}

// The starts of group g of a run, in their order, the winner's estimate
// with its classes by location; `winner` set to its index.
std::vector<MembershipStart> starts_of(const StartsRun& run, const RatingModel& m, const Membership& b, int g,
                                       size_t& winner) {
  std::vector<MembershipStart> starts;
  for (size_t k = 0; k < run.results.size(); ++k) {
    const StartFit& r = run.results[k];
    if (r.group != g) continue;
    // run.winner indexes the results of all groups together, while the caller needs a place in
    // this group's list. If group 1 owns results 4 to 7 and its winner is 6, the index becomes 2.
    if (static_cast<int>(k) == run.winner[static_cast<size_t>(g)]) winner = starts.size();
    starts.push_back({r.start, r.parm, r.check.lik.LL, r.converged, r.evaluations, r.seconds});
  }
  // Only the winner is relabelled; the other starts keep the class order they ended with.
  starts[winner].parm = classes_by_location(m, b, starts[winner].parm);
  return starts;
}

// The joint test that the coefficients numbered `Ks` are all 0: b'V^-1 b,
// V their covariance.
WaldTest wald_test(std::string name, int columns, const std::vector<int>& Ks, const MembershipInformation& info,
                   const std::vector<double>& parm) {
  const int df = static_cast<int>(Ks.size());
  WaldTest t{std::move(name), std::numeric_limits<double>::quiet_NaN(), df, std::numeric_limits<double>::quiet_NaN(),
             columns};
  // Without a covariance the test keeps its name and df, with NaN for statistic and p.
  if (!info.unavailable.empty()) return t;
  std::vector<Eigen::Index> at;
  // The covariance has rows only for the parameters in info.free, so each parameter number is
  // translated to its position there.
  for (int K : Ks) {
    const auto it = std::find(info.free.begin(), info.free.end(), K);
    if (it == info.free.end()) return t;
    at.push_back(it - info.free.begin());
  }
  Eigen::VectorXd beta(df);
  Eigen::MatrixXd V(df, df);
  for (Eigen::Index r = 0; r < df; ++r) {
    beta(r) = parm[static_cast<size_t>(Ks[static_cast<size_t>(r)] - 1)];
    for (Eigen::Index c = 0; c < df; ++c) V(r, c) = info.covariance(at[static_cast<size_t>(r)], at[static_cast<size_t>(c)]);
  }
  // Solving avoids forming the inverse. For a single coefficient this is the squared ratio to its
  // standard error: 0.6 with 0.3 gives 4, and p = 0.046 on 1 df.
  t.statistic = beta.dot(V.ldlt().solve(beta));
  t.p = chi_square_upper(t.statistic, df);
  return t;
}

// The parameter numbers of design column j's coefficients: one per class
// 2..C (multinomial) or its one slope (ordinal).
std::vector<int> column_coefficients(const RatingModel& m, const Membership& b, size_t j) {
  // Coefficients are stored class by class, so one column's lie b.covariates() apart. With NPARM =
  // 20, three classes and two covariates, column j = 1 has numbers 22 and 24.
  const int per = b.form == MembershipForm::ordinal ? 1 : m.NCLASS - 1;
  std::vector<int> Ks;
  for (int c = 0; c < per; ++c) Ks.push_back(m.NPARM + 1 + c * static_cast<int>(b.covariates()) + static_cast<int>(j));
  return Ks;
}

// A test per design column, then one per factor of two dummies or more,
// over all of them.
std::vector<WaldTest> wald_tests(const RatingModel& m, const Membership& b, const MembershipInformation& info,
                                 const std::vector<double>& parm) {
  std::vector<WaldTest> tests;
  for (size_t j = 0; j < b.covariates(); ++j) tests.push_back(wald_test(b.names[j], 1, column_coefficients(m, b, j), info, parm));
  std::vector<std::string> factors;
  // A term found on one column only is skipped, as its joint test would repeat that column's own.
  // The search in `factors` keeps a factor from being listed once per dummy.
  for (const std::string& term : b.terms)
    if (std::count(b.terms.begin(), b.terms.end(), term) > 1 && std::find(factors.begin(), factors.end(), term) == factors.end())
      factors.push_back(term);
  for (const std::string& factor : factors) {
    std::vector<int> Ks;
    int columns = 0;
    for (size_t j = 0; j < b.covariates(); ++j)
      if (b.terms[j] == factor) {
        const std::vector<int> more = column_coefficients(m, b, j);
        Ks.insert(Ks.end(), more.begin(), more.end());
        ++columns;
      }
    // Sorting puts the numbers in the vector's order, class by class; the statistic is unaffected,
    // since beta and V are both built from the same list.
    std::sort(Ks.begin(), Ks.end());
    tests.push_back(wald_test(factor, columns, Ks, info, parm));
  }
  return tests;
}

std::vector<RaterAccuracy> membership_accuracy(const RatingModel& m, const Membership& b, const std::vector<double>& parm,
                                               const MembershipInformation& info) {
  const std::vector<double> value = rater_accuracies(membership_points(m, b, parm)),
                            se = membership_delta_errors(info, accuracy_partials(m, b, parm));
  std::vector<RaterAccuracy> out;
  for (size_t i = 0; i < value.size(); ++i) {
    // The standard error starts out absent and is filled in only when finite, so NaN never reaches
    // the report as a number; the reason for missing information goes along.
    RaterAccuracy a{static_cast<int>(i + 1), "accuracy", value[i], std::nullopt, info.unavailable};
    if (std::isfinite(se[i])) a.se = se[i];
    out.push_back(a);
  }
  return out;
}

}  // namespace

// Relabelling the classes leaves the likelihood as it was: locations and weights move together,
// and the coefficients are restated against the new first class.
std::vector<double> classes_by_location(const RatingModel& m, const Membership& b, const std::vector<double>& parm) {
  // The ordinal form accumulates the classes in their order with one slope per covariate, so
  // permuting them would change the model.
  if (b.form == MembershipForm::ordinal) return parm;
  const size_t C = static_cast<size_t>(m.NCLASS), P = b.covariates();
  std::vector<size_t> order(C);
  for (size_t c = 0; c < C; ++c) order[c] = c;
  const double* location = parm.data() + m.locations();
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t z) { return location[a] < location[z]; });
  std::vector<double> out = parm;
  const double* beta = parm.data() + m.NPARM;
  // Class 1 has no stored coefficients; as the reference its value is 0.
  auto coefficient = [&](size_t c, size_t j) { return c == 0 ? 0.0 : beta[(c - 1) * P + j]; };
  for (size_t k = 0; k < C; ++k) {
    out[static_cast<size_t>(m.locations()) + k] = parm[static_cast<size_t>(m.locations()) + order[k]];
    out[static_cast<size_t>(m.weights()) + k] = parm[static_cast<size_t>(m.weights()) + order[k]];
    // Taking the new reference's coefficient from each one shifts all classes alike, which cancels
    // in the probabilities. With coefficients 0, 0.5 and -0.2 and the location order 3, 1, 2, the
    // new classes 2 and 3 get 0 + 0.2 = 0.2 and 0.5 + 0.2 = 0.7.
    if (k > 0)
      for (size_t j = 0; j < P; ++j)
        out[static_cast<size_t>(m.NPARM) + (k - 1) * P + j] = coefficient(order[k], j) - coefficient(order[0], j);
  }
  return out;
}

// fit_memberships passes Method::lbfgs whatever was chosen, so another choice must be refused
// beforehand or it would go unnoticed.
void refuse_engine_method(Method method, const std::string& option) {
  if (method != Method::lbfgs)
    throw ToolError(option + " " + method_name(method) +
                    ": the engine has no covariates of class membership, so a model with them is fitted by lbfgs alone");
}

double chi_square_upper(double x, int df) {
  if (!(x > 0)) return 1;
  // The chi-square tail is the regularised upper incomplete gamma function at half the df and half
  // the statistic.
  return boost::math::gamma_q(df / 2.0, x / 2);
}

std::vector<MembershipFit> fit_memberships(const std::vector<ControlFile>& prepared, const CovariateRows& rows,
                                          const FitOptions& options, const Progress& progress) {
  if (prepared.empty()) return {};
  // All models share the same covariate rows, so one check before any fitting covers them.
  check_covariate_rank(rows.membership);
  std::vector<FitJob> jobs;
  // The starts of all models go into one list, so threads freed by one model can work on another;
  // the group number g sorts the results apart afterwards.
  for (size_t g = 0; g < prepared.size(); ++g) {
    const std::vector<FitJob> more = start_jobs(control_text(prepared[g]), prepared[g], static_cast<int>(g), options);
    jobs.insert(jobs.end(), more.begin(), more.end());
  }
  const FitData data{"", rows.cases, std::make_shared<const MembershipData>(MembershipData{rows.membership, {}})};
  const StartsRun run =
      fit_all(jobs, {data}, static_cast<int>(prepared.size()), {options.jobs, Method::lbfgs, false}, progress);
  // Failed fits must be refused before starts_of reads the winners.
  refuse_failed_fits(run, "");
  std::vector<MembershipFit> fits;
  for (size_t g = 0; g < prepared.size(); ++g) {
    const RatingModel& m = run.models[g];
    size_t winner = 0;
    std::vector<MembershipStart> starts = starts_of(run, m, rows.membership, static_cast<int>(g), winner);
    fits.push_back(analyse_membership(m, rows.membership, std::move(starts), winner, options.jobs));
  }
  return fits;
}

MembershipFit fit_membership(const ControlFile& prepared, const CovariateRows& rows, const FitOptions& options,
                             const Progress& progress) {
  return std::move(fit_memberships({prepared}, rows, options, progress).front());
}

MembershipFit analyse_membership(RatingModel m, Membership b, std::vector<MembershipStart> starts, size_t winner,
                                 int threads) {
  // The arguments are moved from here, so everything below reads the model, the membership and the
  // starts through f.
  MembershipFit f{std::move(m), std::move(b), std::move(starts), winner, {}, {}, {}, {}, {}};
  const MembershipStart& best = f.best();
  const std::vector<double> engine(best.parm.begin(), best.parm.begin() + f.model.NPARM);
  // The rater part's dimension at interior points is apart from the
  // information at the estimate: two threads take them when there are two.
  int dimension = 0;
  std::atomic<int> next{0};
  // Each task writes a variable of its own, so no lock is needed, and the shared counter lets a
  // single thread do both in turn.
  run_on_threads(thread_count(threads, 2), [&] {
    for (int k = next++; k < 2; k = next++) {
      if (k == 0) dimension = model_dimension(f.model, engine);
      else f.info = membership_information(f.model, f.membership, best.parm, threads);
    }
  });
  // The parameter count is the rater part's dimension plus the coefficients; directions that leave
  // the model unchanged are not counted as parameters.
  f.ic = information_criteria(f.model, best.LL, dimension + f.membership.coefficients(f.model.NCLASS));
  f.estimates = membership_estimates(f.model, f.membership, best.parm, f.info);
  f.wald = wald_tests(f.model, f.membership, f.info, best.parm);
  f.accuracy = membership_accuracy(f.model, f.membership, best.parm, f.info);
  return f;
}

std::vector<CaseMembership> classify_by_covariates(const MembershipFit& f, const std::vector<std::vector<int>>& patterns,
                                                   const std::vector<std::vector<double>>& covariates) {
  const RatingModel& m = f.model;
  const Membership& b = f.membership;
  const std::vector<double>& parm = f.best().parm;
  const RatingProbabilities r(m, parm, false);
  std::vector<int> order;
  std::vector<double> locations;
  // Classes keep the estimate's own numbering, so the assigned class matches the reported
  // intercepts and coefficients.
  for (int c = 1; c <= m.NCLASS; ++c) {
    order.push_back(c);
    locations.push_back(parm[static_cast<size_t>(m.locations() + c - 1)]);
  }
  std::vector<CaseMembership> cases;
  std::vector<double> x(b.covariates());
  for (size_t n = 0; n < patterns.size(); ++n) {
    // The covariates arrive uncentred, while the weights hold the class odds at the centre, so the
    // same centre is subtracted.
    for (size_t j = 0; j < x.size(); ++j) x[j] = covariates[n][j] - b.centre[j];
    CaseMembership c{std::vector<double>(static_cast<size_t>(m.NCLASS)), {}};
    // The prior comes from this case's covariates and is passed on to the classification; two
    // cases with equal ratings can therefore end in different classes.
    class_probabilities(b.form, c.prior.size(), parm.data() + m.weights(), parm.data() + m.NPARM, x, c.prior.data());
    c.cls = classify_pattern(r, patterns[n].data(), order, locations, c.prior.data());
    cases.push_back(std::move(c));
  }
  return cases;
}

}  // namespace vornfit
