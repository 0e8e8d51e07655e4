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

std::vector<FitJob> jobs_of(const std::string& input, int group, int data, int starts, uint64_t seed) {
  std::vector<FitJob> jobs = start_jobs(input, read_control("INPUT", input), group, {starts, 0, seed});
  for (FitJob& j : jobs) j.data = data;
  return jobs;
}

double loglikelihood_of(const StartsRun& run, int group) {
  return run.results[static_cast<size_t>(run.winner[static_cast<size_t>(group)])].check.lik.LL;
}

}  // namespace

std::vector<double> split_class_start(const RatingModel& m, const std::vector<double>& parm) {
  const ModelPoint x = unpack(m, parm);
  const size_t k = static_cast<size_t>(std::max_element(x.prob.begin(), x.prob.end()) - x.prob.begin());
  const double d = kSplit * (m.NCLASS > 1 ? location_spread(x) : error_unit(x));
  std::vector<double> location = x.location, prob = x.prob;
  location[k] = std::clamp(x.location[k] - d, -kStartLocationLimit, kStartLocationLimit);
  location.insert(location.begin() + static_cast<long>(k) + 1, std::clamp(x.location[k] + d, -kStartLocationLimit, kStartLocationLimit));
  prob[k] /= 2;
  prob.insert(prob.begin() + static_cast<long>(k) + 1, prob[k]);
  std::vector<double> start = location;
  start.insert(start.end(), prob.begin(), prob.end());
  start.insert(start.end(), parm.begin() + m.errors(), parm.end());
  return start;
}

std::vector<BlrtResult> blrt(const std::vector<BlrtStep>& steps, const BlrtOptions& o, const Progress& progress) {
  const int B = o.replicates;
  if (static_cast<long long>(B) * (2 * o.starts + 1) * static_cast<long long>(steps.size()) > kMostFits)
    throw ToolError("--blrt x --blrt-starts: more than " + std::to_string(kMostFits) + " fits");
  std::vector<FitJob> jobs;
  std::vector<std::string> failure(steps.size());
  for (size_t t = 0; t < steps.size(); ++t) {
    const BlrtStep& s = steps[t];
    try {
      check_drawable(s.null_model, s.null_parm);
    } catch (const ToolError& e) {
      failure[t] = e.what();
      continue;
    }
    const std::string null_input = control_with(s.null_control, s.null_parm);
    const std::string split_input = control_with(s.alternative_control, split_class_start(s.null_model, s.null_parm));
    const std::string own_input = control_text(s.alternative_control);
    for (int b = 0; b < B; ++b) {
      const int r = static_cast<int>(t) * B + b;
      const uint64_t seed = o.seed + kSeedStride * static_cast<uint64_t>(r + 1);
      for (FitJob& j : jobs_of(null_input, 2 * r, r, o.starts, seed)) jobs.push_back(std::move(j));
      for (FitJob& j : jobs_of(split_input, 2 * r + 1, r, o.starts, seed)) jobs.push_back(std::move(j));
      jobs.push_back({2 * r + 1, o.starts + 1, own_input, r});
    }
  }
  FitAllOptions options{o.jobs, o.method, false};
  // Replicate r of step r / B, drawn when its first fit starts.
  options.make_data = [&](int r) {
    const BlrtStep& s = steps[static_cast<size_t>(r / B)];
    return fit_data(simulate_table(s.null_model, s.null_parm, o.seed, static_cast<uint64_t>(r)), s.null_control.KDATA);
  };
  const StartsRun run = fit_all(jobs, {}, 2 * B * static_cast<int>(steps.size()), options, progress);
  for (const StartFit& f : run.results) {
    std::string& why = failure[static_cast<size_t>(f.group / (2 * B))];
    if (f.status != 0 && why.empty()) why = f.error;
  }

  std::vector<BlrtResult> results;
  for (size_t t = 0; t < steps.size(); ++t) {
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
