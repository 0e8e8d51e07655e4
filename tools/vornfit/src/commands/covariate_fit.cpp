/*
 * Fits one prepared model with covariates of class membership, saves the result in its directory
 * and returns a summary to print. fit_covariate_directory runs the steps in order: the fit, the
 * agreement figures, the file texts, the record of them, the writing, and last membership_summary.
 * The fit's parameter vector holds the model's own NPARM parameters first and the membership
 * coefficients after them, and the code that saves it splits it there.
 */
#include "commands/covariate_fit.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "base/files.h"
#include "base/number_text.h"
#include "base/tool_error.h"
#include "inference/profile_agreement.h"
#include "parallel/worker_threads.h"
#include "store/directory_files.h"
#include "store/fit_record.h"

namespace vornfit {
namespace {

// Standard errors, test statistics and p values that are NaN or infinite are printed as a dash.
std::string number_or_dash(double v, int decimals) { return std::isfinite(v) ? fixed(v, decimals) : "-"; }

// "name  estimate (se)" and for a coefficient its odds ratio exp(b) with
// the delta method's se exp(b) se(b).
std::string coefficient_line(const std::string& what, double b, double se, bool odds) {
  std::string s = "  " + what + "  " + fixed(b, 4) + " (se " + number_or_dash(se, 4) + ")";
  // With b 0.5 and se 0.2 the odds ratio is 1.6487 and its se 1.6487 * 0.2 = 0.3297.
  if (odds) s += ", odds ratio " + fixed(std::exp(b), 4) + " (se " + number_or_dash(std::exp(b) * se, 4) + ")";
  return s + "\n";
}

std::string estimate_json(const MembershipFit& f) {
  const MembershipStart& s = f.best();
  const size_t P = static_cast<size_t>(f.model.NPARM);
  // The first NPARM values are the model's own; what is left, from P to the end, are the
  // membership coefficients.
  const std::vector<double> engine(s.parm.begin(), s.parm.begin() + static_cast<long>(P));
  const std::vector<double> coefficients(s.parm.begin() + static_cast<long>(P), s.parm.end());
  const nlohmann::ordered_json j = {{"method", "lbfgs"},
                                    {"start", s.start},
                                    {"converged", s.converged},
                                    {"evaluations", s.evaluations},
                                    {"parameters", engine},
                                    {"membership", membership_name(f.membership.form)},
                                    {"covariates", f.membership.names},
                                    {"coefficients", coefficients}};
  return j.dump(2) + "\n";
}

std::string starts_table(const MembershipFit& f) {
  std::string s = "start,LL,method,evaluations,converged,seconds\n";
  for (const MembershipStart& r : f.starts)
    s += std::to_string(r.start) + "," + shortest(r.LL) + ",lbfgs," + std::to_string(r.evaluations) + "," +
         (r.converged ? "yes" : "no") + "," + fixed(r.seconds, 3) + "\n";
  return s;
}

}  // namespace

std::string membership_summary(const MembershipFit& f, const FitAgreement& agreement,
                               const std::vector<std::string>& raters) {
  const MembershipStart& best = f.best();
  int converged = 0;
  for (const MembershipStart& s : f.starts) converged += s.converged ? 1 : 0;
  const Membership& b = f.membership;
  const bool ordinal = b.form == MembershipForm::ordinal;
  std::string s = std::to_string(f.starts.size()) + " fits, " + std::to_string(converged) + " converged\n" +
                  "best: start " + std::to_string(best.start) + ", LL " + fixed(best.LL, 2) + ", " +
                  std::to_string(f.ic.parameters) + " parameters, BIC " + fixed(f.ic.BIC, 2) + "\n";
  const std::vector<double>& parm = best.parm;
  std::string locations, probabilities;
  bool in_order = true;
  double W = 0;
  // The weights need not sum to 1, so each is divided by their total: weights 1 and 3 give 0.2500
  // and 0.7500.
  for (int c = 1; c <= f.model.NCLASS; ++c) W += parm[static_cast<size_t>(f.model.weights() + c - 1)];
  for (int c = 1; c <= f.model.NCLASS; ++c) {
    const double lambda = parm[static_cast<size_t>(f.model.locations() + c - 1)];
    // Strictly increasing: locations -1, 0.5, 0.5 count as out of order. The first class has none
    // before it, and testing c == 1 first keeps the index from reaching below the locations.
    in_order = in_order && (c == 1 || lambda > parm[static_cast<size_t>(f.model.locations() + c - 2)]);
    locations += (c > 1 ? ", " : "") + fixed(lambda, 4);
    probabilities += (c > 1 ? ", " : "") + fixed(parm[static_cast<size_t>(f.model.weights() + c - 1)] / W, 4);
  }
  s += "class locations " + locations + "; class probabilities at the mean covariates " + probabilities + "\n";
  if (ordinal && !in_order)
    s += "warning: the classes' locations are not in the order of their numbers, which the ordinal membership takes "
         "for theirs\n";
  std::string centre;
  for (size_t j = 0; j < b.covariates(); ++j) centre += (j ? ", " : "") + b.names[j] + " " + fixed(b.centre[j], 4);
  s += "class membership (" + membership_name(b.form) +
       (ordinal ? ", cumulative logits: a positive slope moves cases to higher classes"
                : ", log odds against class 1") +
       "; intercepts at the mean covariates, " + centre + "):\n";
  const MembershipEstimates& e = f.estimates;
  const size_t P = b.covariates();
  // From k = 0, the ordinal form labels the cut between two neighbouring classes, 1|2, and the
  // multinomial form the class set against class 1, class 2.
  for (size_t k = 0; k < e.intercept.size(); ++k)
    s += coefficient_line(ordinal ? "threshold " + std::to_string(k + 1) + "|" + std::to_string(k + 2)
                                  : "class " + std::to_string(k + 2) + " intercept",
                          e.intercept[k], e.intercept_se[k], false);
  // Ordinal has one slope per covariate column. Multinomial runs through all P columns for class
  // 2, then for class 3 and so on: with P = 3, k = 4 is class 4 / 3 + 2 = 3 and column 4 % 3 = 1,
  // the second name.
  for (size_t k = 0; k < e.coefficient.size(); ++k)
    s += coefficient_line(ordinal ? b.names[k] : "class " + std::to_string(k / P + 2) + " " + b.names[k % P],
                          e.coefficient[k], e.se[k], true);
  for (const WaldTest& t : f.wald)
    s += "Wald test of " + t.covariate + (t.columns > 1 ? ", its " + std::to_string(t.columns) + " dummies jointly" : "") +
         ": chi-square " + number_or_dash(t.statistic, 3) + " on " +
         counted(t.df, "df", "df") + ", p " + number_or_dash(t.p, 4) + "\n";
  s += agreement_lines(f.accuracy, agreement, raters);
  if (!f.info.unavailable.empty()) s += "no standard errors: " + f.info.unavailable + "\n";
  return s;
}

std::string fit_covariate_directory(const std::string& dir, const ControlFile& prepared, const std::string& input,
                                    const std::string& data_name, const std::string& data, const CovariateRows& rows,
                                    const Labels& labels, const FitOptions& options, const Progress& progress) {
  // Comes before the fit, so a method that is refused costs no fitting time.
  refuse_engine_method(options.method, "--method");
  const MembershipFit f = fit_membership(prepared, rows, options, progress);
  const FitAgreement agreement = membership_agreement(f, {}, thread_budget());
  ControlFile best = prepared;
  // Only the first NPARM values go into the control file as its starts; the coefficients after
  // them are kept in the estimate file.
  best.start.assign(f.best().parm.begin(), f.best().parm.begin() + f.model.NPARM);
  std::vector<std::pair<std::string, std::string>> files{
      {kBestControlFile, control_text(best)}, {kEstimateFile, estimate_json(f)}, {kStartsTable, starts_table(f)}};
  // The record covers the covariate file as well as the three new ones, but that file is an input
  // already in the directory, so it joins `recorded` and not `files`. The copy is taken before the
  // record is added to `files`, as the record cannot contain itself.
  std::vector<std::pair<std::string, std::string>> recorded = files;
  recorded.insert(recorded.begin(), {kCovariateFile, read_file(path_in(dir, kCovariateFile))});
  files.insert(files.begin(), {kFitRecord, fit_record_text(input, data_name, data, recorded)});
  write_files(dir, files);
  return membership_summary(f, agreement, labels.raters);
}

}  // namespace vornfit
