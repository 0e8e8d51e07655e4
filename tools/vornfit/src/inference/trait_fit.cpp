#include "inference/trait_fit.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>

#include "estimation/gradient_fit.h"
#include "estimation/perturbation.h"
#include "estimation/start_values.h"
#include "inference/standard_errors.h"
#include "model/identification.h"
#include "model/likelihood.h"
#include "parallel/parallel_fit.h"
#include "parallel/worker_threads.h"

namespace vornfit {
namespace {

// The rule of the identification: 49 nodes.
constexpr double kIdentificationStep = 0.25, kIdentificationReach = 6;
// The engine's normal ogive is within 1.2e-7 of the normal distribution
// function, so directions that an exact ogive leaves unseen (two raters'
// own errors, whose table sees only their polychoric correlation) move the
// cells by some 1e-7 of the largest: the dimension judges above that, and
// far below the 1e-4 and more of an identified direction.
constexpr double kTraitGenericTolerance = 1e-6;

// The model's dimension over the free parameters, as model_dimension()
// takes it, with the tolerance above.
int trait_dimension(const RatingModel& m, const std::vector<double>& parm) {
  const std::vector<int> free = m.free_parameters();
  int dimension = 0;
  for (uint64_t seed = 1; seed <= static_cast<uint64_t>(kInteriorPoints); ++seed)
    dimension = std::max(dimension, identify(m, interior_point(m, parm, seed), free, {}, kTraitGenericTolerance).rank);
  return dimension;
}

// The rater part of the one-class model: the trait's own vector.
Model one_class(const Model& m) {
  Model one = m;
  one.classes = 1;
  return one;
}

// check_fit's flags that belong to classes: the rule's outer nodes have
// weights far below an empty class's, and its nodes are closer than
// coinciding classes.
FitCheck trait_check(const RatingModel& m, const std::vector<double>& parm, bool converged) {
  FitCheck f = check_fit(m, parm, converged);
  std::erase_if(f.flags, [](const std::string& flag) { return flag == kEmptyClassFlag || flag == kCoincide; });
  // A boundary probability of the trait is a category a rater gives no case
  // at all.
  const LatentPoints points = trait_points(m, parm);
  f.boundary_probabilities = 0;
  for (int i = 1; i <= m.NITEM; ++i)
    for (double p : implied_margin(points, i)) f.boundary_probabilities += p < kBoundaryProbability ? 1 : 0;
  return f;
}

// -d2 LL over `free` by central differences of the analytic gradient.
Eigen::MatrixXd trait_information(const RatingModel& m, const std::vector<double>& parm, const std::vector<int>& free) {
  LikelihoodKernel kernel(m);
  const Eigen::Index n = static_cast<Eigen::Index>(free.size());
  Eigen::MatrixXd H(n, n);
  std::vector<double> up, down;
  for (Eigen::Index q = 0; q < n; ++q) {
    const size_t K = static_cast<size_t>(free[static_cast<size_t>(q)] - 1);
    const double h = kRelativeStep * std::fmax(1.0, std::fabs(parm[K]));
    std::vector<double> x = parm;
    x[K] = parm[K] + h;
    kernel.value_and_gradient(x, up);
    x[K] = parm[K] - h;
    kernel.value_and_gradient(x, down);
    for (Eigen::Index r = 0; r < n; ++r) {
      const size_t L = static_cast<size_t>(free[static_cast<size_t>(r)] - 1);
      H(r, q) = -(up[L] - down[L]) / (2 * h);
    }
  }
  return (H + H.transpose()) / 2;
}

// The rater part of the reported quantities, each as it is in the vector.
std::vector<Quantity> trait_quantities(const RatingModel& m) {
  std::vector<Quantity> q = reported_quantities(m);
  std::erase_if(q, [](const Quantity& x) { return x.block == "locations" || x.block == "class_probabilities"; });
  return q;
}

}  // namespace

std::vector<double> trait_start(const Model& model, const PatternTable& t, uint64_t seed, int start) {
  const Model one = one_class(model);
  std::vector<double> parm = data_start(one, t);
  const ParameterBlocks b = parameter_blocks(one, t.NITEM, t.NCAT);
  for (int K = b.thresholds() + 1; K <= b.total(); ++K) parm[static_cast<size_t>(K - 1)] *= std::numbers::sqrt2;
  if (start > 1) {
    ControlFile c;
    const ModelSwitches s = switches_of(one);
    c.NCLASS = 1;
    c.NITEM = t.NITEM;
    c.NCAT = t.NCAT;
    c.KEQERR = s.KEQERR;
    c.KTHRES = s.KTHRES;
    c.KOGIVE = s.KOGIVE;
    c.start = parm;
    parm = perturbed_start(c, seed, start);
  }
  return {parm.begin() + b.errors(), parm.end()};
}

FitAnalysis analyse_trait(const RatingModel& m, const std::vector<double>& parm, bool converged, int threads) {
  FitAnalysis f;
  f.check = trait_check(m, parm, converged);
  // Which directions the cell probabilities see does not hang on the
  // rule's fineness, and the Jacobian over every possible pattern costs as
  // many nodes: identification takes a coarse rule at the same raters.
  const QuadratureRule coarse = trait_rule(kIdentificationStep, kIdentificationReach);
  const RatingModel c = on_rule(m, coarse);
  const std::vector<double> at_coarse = at_nodes(coarse, trait_parameters(m, parm));
  const int dimension = trait_dimension(c, at_coarse);
  f.ic = information_criteria(m, f.check.lik.LL, dimension);
  const std::vector<int> informative = informative_parameters(m, f.check);
  std::vector<int> on_coarse;
  for (int K : informative) on_coarse.push_back(K - m.errors() + c.errors());
  const Identification id = identify(c, at_coarse, on_coarse, parted_thresholds(c, at_coarse, on_coarse));
  Information info;
  info.free = informative;
  info.rank = id.rank;
  if (f.check.has(kDegenerate)) info.unavailable = "degenerate fit";
  else if (!converged) info.unavailable = "the search did not converge";
  else if (informative.empty()) info.unavailable = "no free parameter";
  else info = identified_inverse(std::move(info), trait_information(m, parm, informative), id);
  f.local_rank = id.rank + static_cast<int>(f.check.on_limit.size());
  if (f.local_rank < dimension) f.check.flags.push_back(kBoundary);

  const std::vector<Quantity> q = trait_quantities(m);
  std::vector<int> parameters;
  for (const Quantity& x : q) parameters.push_back(engine_parameter(m, x, {}));
  // The last bias is minus the others' sum.
  const Quantities values = [&](const std::vector<double>& p) {
    const ModelPoint x = unpack(m, p);
    std::vector<double> v;
    for (size_t k = 0; k < q.size(); ++k)
      v.push_back(parameters[k] > 0 ? p[static_cast<size_t>(parameters[k] - 1)] : x.bias.back());
    return v;
  };
  const std::vector<double> estimate = values(parm);
  const QuantityErrors se = delta_method(info, m, parm, values, true, threads);
  for (size_t k = 0; k < q.size(); ++k)
    f.estimates.push_back({q[k], parameters[k], estimate[k], estimate[k], se.se[k], se.note[k]});
  note_edges(f);
  f.covariance = se.covariance;
  for (size_t k = 0; k < f.estimates.size(); ++k)
    if (!f.estimates[k].se && !f.covariance.empty())
      for (size_t l = 0; l < f.estimates.size(); ++l) f.covariance[k][l] = f.covariance[l][k] = NAN;
  return f;
}

TraitFit fit_trait(const Model& model, const PatternTable& t, const FitOptions& options, int max_evaluations) {
  TraitFit f;
  f.model = model;
  const QuadratureRule rule = trait_rule();
  f.design = trait_design(fit_data(t, 1).cases, model, rule);
  f.starts.resize(static_cast<size_t>(std::max(1, options.starts)));
  std::atomic<size_t> next{0};
  run_on_threads(thread_count(options.jobs, f.starts.size()), [&] {
    for (size_t k = next++; k < f.starts.size(); k = next++) {
      const auto t0 = std::chrono::steady_clock::now();
      const int start = static_cast<int>(k) + 1;
      const GradientEstimate g =
          fit_by_gradient(f.design, at_nodes(rule, trait_start(model, t, options.seed, start)), max_evaluations);
      StartFit& r = f.starts[k];
      r.start = start;
      r.method = Method::lbfgs;
      r.converged = g.converged;
      r.evaluations = g.evaluations;
      r.parm = g.parm;
      r.check = trait_check(f.design, r.parm, r.converged);
      r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
  });
  f.best = f.starts[0];
  for (const StartFit& r : f.starts)
    if (preferred(r.check, f.best.check)) f.best = r;
  f.fit = analyse_trait(f.design, f.best.parm, f.best.converged, options.jobs);
  const LatentPoints points = trait_points(f.design, f.best.parm);
  for (const std::vector<int>& x : f.design.patterns) f.scores.push_back(trait_score(points, rule.nodes, x));
  return f;
}

ComparedModel compared_trait(const TraitFit& f) { return {f.model, f.best, f.fit, std::nullopt, {}, 0}; }

}  // namespace vornfit
