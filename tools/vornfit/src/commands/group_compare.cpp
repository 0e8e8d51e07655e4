/*
 * Runs the group ladder for the models of a comparison grid and lays the results out as a printed
 * table and as CSV. compare_groups skips one-class and trait models and starts each ladder from
 * the grid's own estimate. Both writers walk the same steps, where step 0 is the base and each
 * later step carries a test against the one before.
 */
#include "commands/group_compare.h"

#include <cmath>
#include <cstdio>

#include "base/number_text.h"

namespace vornfit {
namespace {

// A dash marks a bootstrap that was not run for the step; p_text uses the same sign for a p that
// is NaN.
std::string or_dash(const std::optional<double>& v) { return v ? fixed(*v, 4) : "-"; }
std::string p_text(double p) { return std::isnan(p) ? "-" : fixed(p, 4); }

}  // namespace

// Each result keeps a pointer into `rows`, so that vector must outlive the results and must not be
// resized while they are in use.
std::vector<GroupComparison> compare_groups(const std::vector<ComparedModel>& rows, const GroupRows& cases,
                                            const std::function<ControlFile(const Model&)>& control, const FitOptions& options,
                                            const BlrtOptions& bootstrap) {
  std::vector<GroupComparison> out;
  for (const ComparedModel& row : rows) {
    if (row.model.classes < 2 || row.model.trait) continue;  // one class has no probabilities to differ in
    out.push_back({&row, fit_ladder(control(row.model), cases, row.best.parm, options, bootstrap)});
  }
  return out;
}

std::string group_table(const std::vector<GroupComparison>& c, const GroupRows& cases) {
  std::string s = "groups by " + cases.column + " (" + std::to_string(cases.levels.size()) +
                  "): each step frees one block more in every group, tested against the step before";
  // The heading is decided by the first model's step 1 alone, since step 0 has no test. The order
  // of the conditions matters: emptiness is ruled out before front(), and a missing second step
  // before its replicates are read.
  s += (c.empty() || c.front().steps.size() < 2 || c.front().steps[1].replicates == 0 ? std::string(":\n")
                                                                                        : "; bootstrap p where a fit is at the edge:\n");
  char line[320];
  // The widths add up to 150, with ten spaces and a newline 161 characters. They are minimums, so
  // a long model name pushes its row to the right. The row format below must keep the same widths.
  std::snprintf(line, sizeof line, "%-32s %7s %-42s %12s %10s %12s %10s %4s %8s %9s %4s\n", "model", "classes", "own per group", "LL",
                "parameters", "BIC", "LR", "df", "p", "bootstrap", "edge");
  s += line;
  for (const GroupComparison& r : c)
    for (size_t k = 0; k < r.steps.size(); ++k) {
      const LadderStep& t = r.steps[k];
      // An empty cell says that step 0 has nothing to be tested against, whereas a dash on a later
      // step says that the test gave no value.
      const std::string LR = k ? fixed(t.LR, 2) : "", df = k ? std::to_string(t.df) : "", p = k ? p_text(t.p) : "";
      std::snprintf(line, sizeof line, "%-32s %7d %-42s %12.2f %10d %12.2f %10s %4s %8s %9s %4s\n", model_name(r.model->model).c_str(),
                    r.model->model.classes, t.name.c_str(), t.fit.best().estimate.LL, t.fit.ic.parameters, t.fit.ic.BIC, LR.c_str(),
                    df.c_str(), p.c_str(), k ? or_dash(t.bootstrap_p).c_str() : "", t.fit.at_edge ? "yes" : "no");
      s += line;
    }
  return s;
}

std::string group_csv(const std::vector<GroupComparison>& c) {
  std::string s = "model,classes,own,LL,parameters,BIC,LR,df,p,bootstrap_p,bootstrap_replicates,edge\n";
  for (const GroupComparison& r : c)
    for (size_t k = 0; k < r.steps.size(); ++k) {
      // Every branch must yield the same number of commas. Step 0 writes two for the empty LR, df
      // and p, and a missing bootstrap one for its two fields, so a row has 12 fields either way.
      // The name of the blocks is quoted so that a comma in it does not split the field.
      const LadderStep& t = r.steps[k];
      s += model_name(r.model->model) + "," + std::to_string(r.model->model.classes) + ",\"" + t.name + "\"," +
           shortest(t.fit.best().estimate.LL) + "," + std::to_string(t.fit.ic.parameters) + "," + shortest(t.fit.ic.BIC) + "," +
           (k ? shortest(t.LR) + "," + std::to_string(t.df) + "," + (std::isnan(t.p) ? "" : shortest(t.p)) : ",,") + "," +
           (t.bootstrap_p ? shortest(*t.bootstrap_p) + "," + std::to_string(t.replicates) : ",") + "," + (t.fit.at_edge ? "yes" : "no") +
           "\n";
    }
  return s;
}

}  // namespace vornfit
