/*
 * Fits a sequence of nested group models and tests each against the one before. A step's estimate
 * serves three times: as the start of the next fit, as the smaller model of its likelihood ratio,
 * and as the source of the bootstrap's simulated data. The steps therefore have to run in order.
 */
#include "inference/group_ladder.h"

#include <cmath>
#include <limits>

#include "inference/membership_fit.h"
#include "inference/simulation.h"

namespace vornfit {
namespace {

// A replicate's cases: each group's drawn from its fit of the smaller model.
GroupRows drawn_rows(const GroupFit& null, const GroupRows& rows, uint64_t seed, uint64_t index) {
  GroupRows r{rows.column, rows.levels, {}};
  for (size_t g = 0; g < null.groups.size(); ++g) {
    // Every replicate and group gets an index of its own: with 3 groups, replicate 1 uses 3, 4, 5
    // and replicate 2 uses 6, 7, 8.
    const PatternTable t = simulate_table(null.groups[g], null.parm[g], seed, index * null.groups.size() + g);
    RatingModel cases = cases_of(t);
    r.cases.push_back(std::move(cases));
  }
  return r;
}

// The bootstrap p of the ratio: (1 + replicates at or above it) / (B + 1).
double bootstrap_p(const ControlFile& prepared, const GroupRows& rows, const LadderStep& before, const LadderStep& step,
                   const BlrtOptions& b) {
  int above = 0;
  const FitOptions options{b.starts, 1, b.seed, Method::lbfgs};
  for (int k = 1; k <= b.replicates; ++k) {
    const GroupRows drawn = drawn_rows(before.fit, rows, b.seed, static_cast<uint64_t>(k));
    const GroupFit null = fit_group_model(prepared, drawn, before.fit.freedom, options, before.fit.parm);
    // The larger model starts from the smaller one's estimate on the same drawn data, as the
    // ladder itself does.
    const GroupFit alternative = fit_group_model(prepared, drawn, step.fit.freedom, options, null.parm);
    above += 2 * (alternative.best().estimate.LL - null.best().estimate.LL) >= step.LR ? 1 : 0;
  }
  // With 99 replicates and 4 at or above the ratio, p is 5 / 100 = 0.05; with none it is 0.01,
  // never 0.
  return (1.0 + above) / (b.replicates + 1.0);
}

}  // namespace

// Each row keeps the flags of the one before and frees one more; the ratio test relies on this
// nesting.
std::vector<GroupFreedom> ladder_freedoms() {
  return {{false, false, false, false}, {true, false, false, false}, {true, false, true, false}, {true, false, true, true},
          {true, true, true, true}};
}

std::string ladder_step_name(const GroupFreedom& f) {
  // Without weights of their own the groups count as shared, whatever the other flags say.
  if (!f.weights) return "shared";
  const std::string own = freed_blocks_name(f);
  return own.empty() ? "probabilities" : "probabilities," + own;
}

std::vector<LadderStep> fit_ladder(const ControlFile& prepared, const GroupRows& rows, const std::vector<double>& start,
                                   const FitOptions& options, const BlrtOptions& bootstrap) {
  std::vector<LadderStep> steps;
  for (const GroupFreedom& f : ladder_freedoms()) {
    const std::vector<std::vector<double>> from = steps.empty() ? std::vector<std::vector<double>>{start} : steps.back().fit.parm;
    LadderStep s{ladder_step_name(f), fit_group_model(prepared, rows, f, options, from), 0, 0, 0, std::nullopt, 0};
    if (!steps.empty()) {
      const LadderStep& before = steps.back();
      // An LL rising from -1200 to -1195.5 gives a ratio of 9.
      s.LR = 2 * (s.fit.best().estimate.LL - before.fit.best().estimate.LL);
      s.df = s.fit.ic.parameters - before.fit.ic.parameters;
      // With 2 classes, locations freed after thresholds and errors are the
      // group's own origin and unit: the same model, nothing to test.
      if (s.df == 0) {
        s.p = std::numeric_limits<double>::quiet_NaN();
        // The step is still kept, so the next one starts from it and is tested against it.
        steps.push_back(std::move(s));
        continue;
      }
      s.p = chi_square_upper(s.LR, s.df);
      if (bootstrap.replicates > 0 && (s.fit.at_edge || before.fit.at_edge)) {
        s.bootstrap_p = bootstrap_p(prepared, rows, before, s, bootstrap);
        s.replicates = bootstrap.replicates;
      }
    }
    // Appended last, because `before` refers into steps and growing the vector could invalidate
    // it.
    steps.push_back(std::move(s));
  }
  return steps;
}

}  // namespace vornfit
