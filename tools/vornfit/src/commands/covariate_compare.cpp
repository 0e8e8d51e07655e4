#include "commands/covariate_compare.h"

#include <cstdio>

#include "base/number_text.h"

namespace vornfit {

std::vector<CovariateComparison> compare_covariates(const std::vector<ComparedModel>& rows, const CovariateRows& cases,
                                                    const std::function<ControlFile(const Model&)>& control,
                                                    const FitOptions& options) {
  std::vector<const ComparedModel*> fitted;
  std::vector<ControlFile> starts;
  for (const ComparedModel& row : rows) {
    if (row.model.classes < 2) continue;  // one class has no membership to explain
    // From the fit without covariates, their coefficients 0: the test's LR
    // is then never below 0 for want of a start.
    ControlFile start = control(row.model);
    start.start = row.best.parm;
    fitted.push_back(&row);
    starts.push_back(std::move(start));
  }
  std::vector<MembershipFit> with = fit_memberships(starts, cases, options);
  std::vector<CovariateComparison> out;
  for (size_t k = 0; k < with.size(); ++k) {
    CovariateComparison c{fitted[k], std::move(with[k]), 0, 0, 0};
    c.df = c.with.membership.coefficients(c.without->model.classes);
    c.LR = 2 * (c.with.best().LL - c.without->fit.check.lik.LL);
    c.p = chi_square_upper(c.LR, c.df);
    out.push_back(std::move(c));
  }
  return out;
}

std::string covariate_table(const std::vector<CovariateComparison>& c, const Membership& b) {
  std::string s = "with the covariates " + joined(b.names, ", ") + " (" + membership_name(b.form) +
                  " class membership), against each model without them:\n";
  char line[256];
  std::snprintf(line, sizeof line, "%-32s %7s %12s %10s %12s %10s %4s %8s\n", "model", "classes", "LL", "parameters",
                "BIC", "LR", "df", "p");
  s += line;
  for (const CovariateComparison& r : c) {
    std::snprintf(line, sizeof line, "%-32s %7d %12.2f %10d %12.2f %10.2f %4d %8.4f\n",
                  model_name(r.without->model).c_str(), r.without->model.classes, r.with.best().LL,
                  r.with.ic.parameters, r.with.ic.BIC, r.LR, r.df, r.p);
    s += line;
  }
  return s;
}

}  // namespace vornfit
