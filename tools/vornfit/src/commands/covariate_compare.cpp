/*
 * Refits the grid's class models of 2 classes or more with covariates of class membership, tests
 * each against its fit without them, and writes the results as text. compare_covariates makes the
 * fits and their chi-square tests; when replicates are asked for, add_covariate_blrt then fills in
 * the bootstrap results in place, with missing_nulls fitting the smaller models the list lacks.
 * covariate_table and covariate_csv only read the finished list, whose entries point into the
 * caller's rows, so those rows must outlive it.
 */
#include "commands/covariate_compare.h"

#include <cstdio>
#include <memory>

#include "base/csv_table.h"
#include "base/number_text.h"

namespace vornfit {
namespace {

// The covariate fits of the models of one class fewer that the BLRT tests
// against and `with` lacks: a null of 1 class by the multinomial form,
// which then has no coefficient.
struct Nulls {
  // models[k] is the model of fits[k]; the two are searched by one index.
  std::vector<Model> models;
  std::vector<MembershipFit> fits;
};

// A model of 1 class is missing whenever a 2-class model is tested, since `with` starts at 2
// classes. With 2 and 4 classes of one model in `with`, the nulls fitted here have 1 and 3.
Nulls missing_nulls(const std::vector<CovariateComparison>& with, const CovariateRows& cases,
                    const std::function<ControlFile(const Model&)>& control, const FitOptions& options) {
  const auto present = [&](const Model& m) {
    for (const CovariateComparison& c : with)
      if (c.without->model.classes == m.classes && model_name(c.without->model) == model_name(m)) return true;
    return false;
  };
  Nulls nulls;
  // Kept apart because each fit_memberships call takes one membership form for all its models:
  // multinomial for 1 class, the caller's for the rest.
  std::vector<ControlFile> one, more;
  std::vector<Model> one_models, more_models;
  for (const CovariateComparison& c : with) {
    Model m = c.without->model;
    --m.classes;
    if (present(m)) continue;
    (m.classes == 1 ? one : more).push_back(control(m));
    (m.classes == 1 ? one_models : more_models).push_back(m);
  }
  CovariateRows multinomial = cases;
  multinomial.membership.form = MembershipForm::multinomial;
  for (MembershipFit& f : fit_memberships(one, multinomial, options)) nulls.fits.push_back(std::move(f));
  for (MembershipFit& f : fit_memberships(more, cases, options)) nulls.fits.push_back(std::move(f));
  // Same order as the fits above, 1 class first, or a model would be paired with another's fit.
  nulls.models = one_models;
  nulls.models.insert(nulls.models.end(), more_models.begin(), more_models.end());
  return nulls;
}

void add_covariate_blrt(std::vector<CovariateComparison>& with, const CovariateRows& cases,
                        const std::function<ControlFile(const Model&)>& control, const FitOptions& options,
                        const BlrtOptions& blrt, const Progress& progress) {
  const Nulls nulls = missing_nulls(with, cases, control, options);
  std::vector<BlrtStep> steps;
  for (const CovariateComparison& c : with) {
    Model null = c.without->model;
    --null.classes;
    // Found in `with` or else in `nulls`, as missing_nulls used the same match of classes and name
    // to decide what to fit. The pointer into `with` holds because the vector is not resized here.
    const MembershipFit* n = nullptr;
    for (const CovariateComparison& d : with)
      if (d.without->model.classes == null.classes && model_name(d.without->model) == model_name(null)) n = &d.with;
    for (size_t k = 0; k < nulls.models.size(); ++k)
      if (nulls.models[k].classes == null.classes && model_name(nulls.models[k]) == model_name(null)) n = &nulls.fits[k];
    // The null's membership and the form for the larger model are passed separately, since they
    // can differ: a 1-class null is multinomial even when the cases' form is ordinal.
    steps.push_back({n->model, n->best().parm, n->best().LL, c.with.best().LL, control(null), control(c.without->model),
                     std::make_shared<const Membership>(n->membership), cases.membership.form});
  }
  // Qualified because the parameter `blrt` hides the function's name.
  const std::vector<BlrtResult> results = vornfit::blrt(steps, blrt, progress);
  for (size_t k = 0; k < with.size(); ++k) {
    if (results[k].failure.empty()) {
      with[k].blrt_p = results[k].p;
      with[k].blrt_replicates = blrt.replicates;
    } else {
      // blrt_p stays unset and blrt_replicates 0, which the table shows as a dash and the CSV as
      // blank fields.
      with[k].blrt_failure = results[k].failure;
    }
  }
}

}  // namespace

std::vector<CovariateComparison> compare_covariates(const std::vector<ComparedModel>& rows, const CovariateRows& cases,
                                                    const std::function<ControlFile(const Model&)>& control,
                                                    const FitOptions& options, const BlrtOptions& blrt,
                                                    const Progress& progress) {
  std::vector<const ComparedModel*> fitted;
  std::vector<ControlFile> starts;
  for (const ComparedModel& row : rows) {
    if (row.model.trait || row.model.classes < 2) continue;  // one class has no membership to explain
    // From the fit without covariates, their coefficients 0: the test's LR
    // is then never below 0 for want of a start.
    ControlFile start = control(row.model);
    // These are the parameters of the grid's best fit, in place of the starts the control file
    // came with.
    start.start = row.best.parm;
    fitted.push_back(&row);
    starts.push_back(std::move(start));
  }
  std::vector<MembershipFit> with = fit_memberships(starts, cases, options, progress);
  std::vector<CovariateComparison> out;
  for (size_t k = 0; k < with.size(); ++k) {
    // with[k] belongs to fitted[k], as starts and fitted were filled together. It is moved from
    // here, so the lines below read c.with.
    CovariateComparison c{fitted[k], std::move(with[k]), 0, 0, 0, std::nullopt, "", 0};
    c.df = c.with.membership.coefficients(c.without->model.classes);
    // Twice the gain in log-likelihood: from -1205.5 without covariates to -1200.0 with them, LR
    // is 11.0.
    c.LR = 2 * (c.with.best().LL - c.without->fit.check.lik.LL);
    c.p = chi_square_upper(c.LR, c.df);
    out.push_back(std::move(c));
  }
  if (blrt.replicates > 0 && !out.empty()) add_covariate_blrt(out, cases, control, options, blrt, progress);
  return out;
}

std::string covariate_table(const std::vector<CovariateComparison>& c, const Membership& b) {
  // The bootstrap test is run for all the models or for none, so the first row, with either a p or
  // a failure, tells whether the column is needed.
  const bool blrt = !c.empty() && (c.front().blrt_p || !c.front().blrt_failure.empty());
  std::string s = "with the covariates " + joined(b.names, ", ") + " (" + membership_name(b.form) +
                  " class membership), against each model without them:\n";
  char line[256];
  std::snprintf(line, sizeof line, "%-32s %7s %12s %10s %12s %10s %4s %8s%s\n", "model", "classes", "LL", "parameters",
                "BIC", "LR", "df", "p", blrt ? "     BLRT p" : "");
  s += line;
  std::string failures;
  for (const CovariateComparison& r : c) {
    char p[32] = "";
    if (blrt) std::snprintf(p, sizeof p, " %10s", r.blrt_p ? bootstrap_p_text(*r.blrt_p, r.blrt_replicates).c_str() : "-");
    std::snprintf(line, sizeof line, "%-32s %7d %12.2f %10d %12.2f %10.2f %4d %8.4f%s\n",
                  model_name(r.without->model).c_str(), r.without->model.classes, r.with.best().LL,
                  r.with.ic.parameters, r.with.ic.BIC, r.LR, r.df, r.p, p);
    s += line;
    if (!r.blrt_failure.empty())
      failures += "BLRT of " + model_name(r.without->model) + " with " + std::to_string(r.without->model.classes - 1) +
                  " against " + counted(r.without->model.classes, "class", "classes") +
                  " with the covariates not made: " + r.blrt_failure + "\n";
  }
  return s + failures;
}

std::string covariate_csv(const std::string& grid, const std::vector<CovariateComparison>& c, const Membership& b) {
  std::string s;
  size_t at = 0;
  // Copies the grid's table line by line, putting the new column names on its header and five
  // blank fields on each row. Only lines ended by a newline are copied, so the last row needs one
  // too.
  for (size_t end; (end = grid.find('\n', at)) != std::string::npos; at = end + 1)
    s += grid.substr(at, end - at) + (at == 0 ? ",covariates,membership,LR,LR_df,LR_p\n" : ",,,,,\n");
  const std::string covariates = csv_field(joined(b.names, ";")), form = membership_name(b.form);
  for (const CovariateComparison& r : c) {
    const Model& m = r.without->model;
    const InformationCriteria& ic = r.with.ic;
    const MembershipStart& best = r.with.best();
    // The fields must follow the order of the grid's header, then the five added columns. The run
    // of commas after the parameter count leaves three of the grid's columns blank.
    s += model_name(m) + "," + threshold_name(m.thresholds) + "," + (m.equal_error ? "yes" : "no") + "," +
         (m.logistic ? "logistic" : "normal") + "," + std::to_string(m.classes) + "," + shortest(best.LL) + "," +
         std::to_string(ic.parameters) + ",,,," + shortest(ic.AIC) + "," + shortest(ic.BIC) + "," +
         shortest(ic.aBIC) + "," + shortest(ic.CAIC) + "," + (r.blrt_p ? shortest(*r.blrt_p) : "") + "," +
         (best.converged ? "" : "not-converged") + "," + (best.converged ? "yes" : "no") + "," +
         std::to_string(best.start) + "," + csv_field(r.blrt_failure) + "," +
         (r.blrt_replicates > 0 ? std::to_string(r.blrt_replicates) : "") + "," + covariates + "," + form + "," +
         shortest(r.LR) + "," + std::to_string(r.df) + "," + shortest(r.p) + "\n";
  }
  return s;
}

}  // namespace vornfit
