/*
 * Tests C - 1 against C classes by fitting both to data drawn from the smaller model's fit. All
 * steps' replicates go into one list of jobs, and a single call of fit_all works through it,
 * drawing data as needed. Group and data numbers alone tie a fit to its step, replicate and
 * hypothesis, so the code that numbers the jobs, the one that draws the data and the one that
 * collects the results must keep the same scheme. A step that fails keeps its reason and leaves
 * the others untouched.
 */
#include "inference/blrt.h"

#include <algorithm>
#include <cmath>

#include "base/tool_error.h"
#include "estimation/perturbation.h"
#include "inference/bootstrap.h"
#include "inference/multi_start.h"
#include "inference/simulation.h"
#include "model/canonical.h"

namespace vornfit {
namespace {

constexpr double kSplit = 0.5;
constexpr uint64_t kSeedStride = 0x9E3779B97F4A7C15ull;

// A control file of `c`'s design with start values `start`.
std::string control_with(ControlFile c, const std::vector<double>& start) {
  c.start = start;
  return control_text(c);
}

// The group is what competes for one winner, the data number is what gets drawn. They differ
// because both hypotheses can share a data set.
std::vector<FitJob> jobs_of(const std::string& input, int group, int data, int starts, uint64_t seed) {
  std::vector<FitJob> jobs = start_jobs(input, read_control("INPUT", input), group, {starts, 0, seed});
  for (FitJob& j : jobs) j.data = data;
  return jobs;
}

// The winner is used as an index unchecked, so blrt asks only for steps with no recorded failure.
double loglikelihood_of(const StartsRun& run, int group) {
  return run.results[static_cast<size_t>(run.winner[static_cast<size_t>(group)])].check.lik.LL;
}

}  // namespace

std::vector<double> split_class_start(const RatingModel& m, const std::vector<double>& parm) {
  const ModelPoint x = unpack(m, parm);
  // Among equally probable classes the first is taken.
  const size_t k = static_cast<size_t>(std::max_element(x.prob.begin(), x.prob.end()) - x.prob.begin());
  // A single class has no spread of locations, so the error scale sets the distance instead.
  const double d = kSplit * (m.NCLASS > 1 ? location_spread(x) : error_unit(x));
  std::vector<double> location = x.location, prob = x.prob;
  location[k] = std::clamp(x.location[k] - d, -kStartLocationLimit, kStartLocationLimit);
  location.insert(location.begin() + static_cast<long>(k) + 1, std::clamp(x.location[k] + d, -kStartLocationLimit, kStartLocationLimit));
  // Halving comes before copying, so the sum stays: 0.6 becomes 0.3 and 0.3.
  prob[k] /= 2;
  prob.insert(prob.begin() + static_cast<long>(k) + 1, prob[k]);
  std::vector<double> start = location;
  start.insert(start.end(), prob.begin(), prob.end());
  // Everything from errors() to the end is copied, so parm must hold the engine's parameters only.
  // split_membership_start cuts off the coefficients first for this reason.
  start.insert(start.end(), parm.begin() + m.errors(), parm.end());
  return start;
}

std::vector<double> split_membership_start(const RatingModel& m, const Membership& b, MembershipForm form,
                                           const std::vector<double>& parm) {
  const std::vector<double> engine(parm.begin(), parm.begin() + m.NPARM);
  std::vector<double> start = split_class_start(m, engine);
  const size_t P = b.covariates(), C = static_cast<size_t>(m.NCLASS);
  const double* beta = parm.data() + m.NPARM;
  if (form == MembershipForm::ordinal) {
    // A null of 1 class has no slope to pass on, so the slopes start at 0.
    for (size_t j = 0; j < P; ++j) start.push_back(b.form == MembershipForm::ordinal && C > 1 ? beta[j] : 0.0);
    return start;
  }
  // Classes 2..C + 1 of the alternative, class k split into k and k + 1.
  const ModelPoint x = unpack(m, engine);
  // This must pick the same class as split_class_start, or the coefficients would go to the wrong
  // classes.
  const size_t k = static_cast<size_t>(std::max_element(x.prob.begin(), x.prob.end()) - x.prob.begin());
  // Classes count from 0 here. Class 0 is the reference with no stored coefficients, so class c's
  // begin at (c - 1) * P.
  const auto coefficient = [&](size_t c, size_t j) {
    return c == 0 || b.form != MembershipForm::multinomial ? 0.0 : beta[(c - 1) * P + j];
  };
  // Classes up to k keep their place and later ones look one back. For C = 2 and k = 0, class 1
  // copies the reference's zeros and class 2 copies old class 1.
  for (size_t c = 1; c <= C; ++c)
    for (size_t j = 0; j < P; ++j) start.push_back(coefficient(c <= k ? c : c - 1, j));
  return start;
}

std::vector<BlrtResult> blrt(const std::vector<BlrtStep>& steps, const BlrtOptions& o, const Progress& progress) {
  const int B = o.replicates;
  // Each replicate is counted as `starts` fits of the null, as many of the split start, and one
  // from the data's own start: 99 replicates, 3 starts and 2 steps make 99 * 7 * 2 = 1386.
  if (static_cast<long long>(B) * (2 * o.starts + 1) * static_cast<long long>(steps.size()) > kMostFits)
    throw ToolError("--blrt x --blrt-starts: more than " + std::to_string(kMostFits) + " fits");
  std::vector<FitJob> jobs;
  std::vector<std::string> failure(steps.size());
  for (size_t t = 0; t < steps.size(); ++t) {
    const BlrtStep& s = steps[t];
    const std::vector<double> null_engine(s.null_parm.begin(), s.null_parm.begin() + s.null_model.NPARM);
    try {
      check_drawable(s.null_model, null_engine);
    } catch (const ToolError& e) {
      // The step gets no jobs, but its group numbers stay reserved, so later steps' numbers do not
      // move.
      failure[t] = e.what();
      continue;
    }
    const std::string null_input = control_with(s.null_control, null_engine);
    const std::string split_input = control_with(s.alternative_control, split_class_start(s.null_model, null_engine));
    const std::string own_input = control_text(s.alternative_control);
    // With covariates each hypothesis has a data set of its own, the same
    // draw with the coefficients' start of its fits.
    const int apart = s.null_membership ? 1 : 0;
    for (int b = 0; b < B; ++b) {
      // r numbers replicates across all steps, and groups 2r and 2r + 1 are its null and
      // alternative. With B = 100, replicate 5 of step 1 is r = 105, with groups 210 and 211.
      const int r = static_cast<int>(t) * B + b;
      const uint64_t seed = o.seed + kSeedStride * static_cast<uint64_t>(r + 1);
      for (FitJob& j : jobs_of(null_input, 2 * r, 2 * r, o.starts, seed)) jobs.push_back(std::move(j));
      for (FitJob& j : jobs_of(split_input, 2 * r + 1, 2 * r + apart, o.starts, seed)) jobs.push_back(std::move(j));
      jobs.push_back({2 * r + 1, o.starts + 1, own_input, 2 * r + apart});
    }
  }
  FitAllOptions options{o.jobs, o.method, false};
  // Replicate r = d / 2 of step r / B, drawn when its first fit starts.
  options.make_data = [&](int d) {
    const int r = d / 2;
    const BlrtStep& s = steps[static_cast<size_t>(r / B)];
    if (!s.null_membership)
      return fit_data(simulate_table(s.null_model, s.null_parm, o.seed, static_cast<uint64_t>(r)), s.null_control.KDATA);
    CovariateRows rows = simulate_covariate_rows(s.null_model, *s.null_membership, s.null_parm, o.seed, static_cast<uint64_t>(r));
    std::vector<double> coefficients(s.null_parm.begin() + s.null_model.NPARM, s.null_parm.end());
    if (d % 2 == 1) {
      const std::vector<double> split = split_membership_start(s.null_model, *s.null_membership, s.alternative_form, s.null_parm);
      // Only what follows the alternative's own parameters is kept, since its classes and rater
      // part already start from the control text.
      coefficients.assign(split.begin() + s.alternative_control.blocks().total(), split.end());
      rows.membership.form = s.alternative_form;
    }
    return FitData{"", std::move(rows.cases),
                   std::make_shared<const MembershipData>(MembershipData{std::move(rows.membership), std::move(coefficients)})};
  };
  const StartsRun run = fit_all(jobs, {}, 2 * B * static_cast<int>(steps.size()), options, progress);
  for (const StartFit& f : run.results) {
    // Each step owns 2B groups in a row, so the division recovers it: with B = 100, group 211
    // belongs to step 1. The first error is the one kept.
    std::string& why = failure[static_cast<size_t>(f.group / (2 * B))];
    if (f.status != 0 && why.empty()) why = f.error;
  }

  std::vector<BlrtResult> results;
  for (size_t t = 0; t < steps.size(); ++t) {
    // When a failure is set, p stays at its initial 0 and means nothing, so read `failure` first.
    BlrtResult r{2 * (steps[t].alternative_LL - steps[t].null_LL), 0, failure[t]};
    if (r.failure.empty()) {
      std::vector<double> replicate;
      for (int b = 0; b < B; ++b) {
        const int g = 2 * (static_cast<int>(t) * B + b);
        replicate.push_back(2 * (loglikelihood_of(run, g + 1) - loglikelihood_of(run, g)));
      }
      r.p = bootstrap_p_value(r.observed, replicate);
    }
    results.push_back(r);
  }
  return results;
}

}  // namespace vornfit
