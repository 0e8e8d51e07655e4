/*
 * Runs the bootstrap of a fitted directory and returns the text to print. bootstrap_directory
 * first checks the options and the table's path, then sends a directory with covariates down a
 * path of its own and refuses those of groups or traits. Both paths take the same steps: load the
 * fit, open a journal under a text that identifies this bootstrap, run the replicates with the
 * finished rows handed in and each new row appended, write the table, and then remove the journal.
 * That order matters, since until the table is on disk the journal is what a stopped or failed run
 * resumes from.
 */
#include "commands/bootstrap_command.h"

#include <cmath>
#include <cstdio>

#include "base/files.h"
#include "base/number_text.h"
#include "base/tool_error.h"
#include "inference/bootstrap.h"
#include "inference/bootstrap_journal.h"
#include "inference/fitted_directory.h"
#include "inference/membership_bootstrap.h"
#include "inference/group_directory.h"
#include "inference/membership_directory.h"
#include "inference/trait_directory.h"
#include "model/model_terms.h"
#include "store/directory_files.h"
#include "store/fit_record.h"

namespace vornfit {
namespace {

// The lines that say which bootstrap a journal is of.
std::string journal_identity(const std::string& dir, const std::string& best, const FittedDirectory& f,
                             const BootstrapOptions& o) {
  // The fit and the data enter as hashes of their contents, so a refit or an edited table gives
  // another text even under the same file names. Seed, replicates, starts and method are written
  // out because a change in one of them makes a different set of replicates.
  const std::string data_name = fitted_data_name(dir);
  return "# fit: " + sha256_hex(best) + " INPUT.best\n# data: " + sha256_hex(read_file(path_in(dir, data_name))) +
         " " + data_name + "\n# model: " + model_words(f.model) + "\n# seed: " + std::to_string(o.seed) +
         "\n# replicates: " + std::to_string(o.replicates) + "\n# starts: " + std::to_string(o.starts) +
         "\n# method: " + method_name(o.method) + "\n";
}

// "p = 0.0400", or at the floor of B replicates "p <= 0.02".
std::string p_phrase(double p, int B) {
  // bootstrap_p_text decides whether p is at the floor. Its text is kept when it begins with "<=",
  // and otherwise p is written here with four decimals, so 0.125 reads "p = 0.1250".
  const std::string text = bootstrap_p_text(p, B);
  if (text.rfind("<=", 0) == 0) return "p " + text;
  char exact[32];
  std::snprintf(exact, sizeof exact, "p = %.4f", p);
  return exact;
}

// The names, the fit's estimates and the spreads are matched by position alone: all three must
// have the same order, and the latter two at least as many entries as names.
std::string summary_lines(const FittedDirectory& f, const BootstrapSummary& s, const std::vector<std::string>& names) {
  char line[512];
  // Every outcome counts towards B, so 95 proper, 3 flagged, 1 not converged and 1 degenerate give
  // the p values a floor of 100 replicates, not 95.
  const int B = s.proper + s.flagged + s.not_converged + s.degenerate;
  std::string out = "G2 " + fixed_within(f.fit.check.lik.G2, 2, 12) + ": bootstrap " + p_phrase(s.p_G2, B) + "; X2 " +
                    fixed_within(f.fit.check.lik.X2, 2, 12) + ": bootstrap " + p_phrase(s.p_X2, B) + "\n";
  std::snprintf(line, sizeof line,
                "replicates: %d proper, %d flagged, %d not converged, %d degenerate (all counted; a degenerate "
                "replicate's G2 and X2 are infinite)\n",
                s.proper, s.flagged, s.not_converged, s.degenerate);
  out += line;
  std::snprintf(line, sizeof line, "%-24s %12s %12s %12s %12s %12s\n", "estimate", "value", "se", "boot sd", "2.5%",
                "97.5%");
  out += line;
  for (size_t k = 0; k < names.size(); ++k) {
    const ReportedEstimate& e = f.fit.estimates[k];
    const Spread& b = s.estimates[k];
    // An estimate without a standard error shows a dash; the column is printed as text so that
    // both forms keep its width.
    const std::string se = e.se ? fixed(*e.se, 4) : "-";
    std::snprintf(line, sizeof line, "%-24s %12.4f %12s %12.4f %12.4f %12.4f\n", names[k].c_str(), e.estimate,
                  se.c_str(), b.sd, b.lower, b.upper);
    out += line;
  }
  return out;
}

// The line that says how many replicates an earlier run finished; "" for none.
std::string resumed_line(const BootstrapJournal& journal, int replicates) {
  if (journal.finished().empty()) return "";
  return "resumed: " + std::to_string(journal.finished().size()) + " of the " + std::to_string(replicates) +
         " replicates were finished\n";
}

// The lines that say which bootstrap of a model with covariates a journal
// is of: beside the plain one's, the covariates of every case and the
// estimate of their coefficients, from which each replicate is drawn.
std::string membership_journal_identity(const std::string& dir, const MembershipDirectory& d, const BootstrapOptions& o) {
  const std::string data_name = fitted_data_name(dir);
  return "# fit: " + sha256_hex(read_file(path_in(dir, kBestControlFile))) + " INPUT.best\n# estimate: " +
         sha256_hex(read_file(path_in(dir, kEstimateFile))) + " " + kEstimateFile + "\n# data: " +
         sha256_hex(read_file(path_in(dir, data_name))) + " " + data_name + "\n# covariates: " +
         sha256_hex(read_file(path_in(dir, kCovariateFile))) + " " + kCovariateFile + "\n# model: " +
         model_words(d.fit.model) + ", " + membership_name(d.fit.membership.form) + " class membership of " +
         joined(d.fit.membership.names, ", ") + "\n# seed: " + std::to_string(o.seed) + "\n# replicates: " +
         std::to_string(o.replicates) + "\n# starts: " + std::to_string(o.starts) + "\n# method: " +
         method_name(o.method) + "\n";
}

// The bootstrap of a model with covariates: drawn conditionally on them,
// each replicate by the gradient fitter (the engine has no covariates).
std::string bootstrap_membership_directory(const std::string& dir, const BootstrapOptions& o, const Progress& progress) {
  // Refused before the directory is loaded, so that a method that cannot fit covariates costs no
  // work.
  refuse_engine_method(o.method, "--method");
  const MembershipDirectory d = load_membership_directory(dir, "", WithAgreement::no);
  const std::vector<std::string> names = membership_quantity_names(d.fit);
  // The names passed here also head the table below, so rows taken from the journal and rows made
  // now have the same columns.
  BootstrapJournal journal(dir, o.replicates, membership_journal_identity(dir, d, o), names, o.resume);
  const MembershipBootstrap b = bootstrap_membership(d.fit, d.control, o, progress, journal.finished(),
                                                     [&journal](const ReplicateRow& r) { journal.append(r); });
  try {
    write_files(dir, {{kBootstrapTable, bootstrap_file(fit_identity(dir), b.rows, names)}});
  } catch (const ToolError& e) {
    // The journal is still there when the table cannot be written, so the error also carries the
    // journal's note on resuming and the fitted replicates are not lost.
    throw ToolError(e.what() + journal.resume_note());
  }
  journal.remove();
  char line[512];
  std::snprintf(line, sizeof line, "%d replicates of %ld cases drawn with their own covariates, %d starts each: %zu fits\n",
                o.replicates, std::lround(d.fit.model.N), o.starts, b.fits);
  std::string out = resumed_line(journal, o.replicates) + line;
  std::snprintf(line, sizeof line, "%-24s %12s %12s %12s %12s %12s\n", "estimate", "value", "se", "boot sd", "2.5%",
                "97.5%");
  out += line;
  const MembershipEstimates& e = d.fit.estimates;
  // Intercepts come first and coefficients after them, in values and standard errors alike, to
  // match the names and b.spread by index: with 2 intercepts and 3 coefficients, rows 0 and 1 are
  // intercepts and rows 2 to 4 coefficients.
  std::vector<double> value = e.intercept, se = e.intercept_se;
  value.insert(value.end(), e.coefficient.begin(), e.coefficient.end());
  se.insert(se.end(), e.se.begin(), e.se.end());
  for (size_t k = 0; k < names.size(); ++k) {
    // Here a missing standard error is a value that is not finite, rather than an empty optional
    // as in summary_lines.
    const std::string error = std::isfinite(se[k]) ? fixed(se[k], 4) : "-";
    std::snprintf(line, sizeof line, "%-24s %12.4f %12s %12.4f %12.4f %12.4f\n", names[k].c_str(), value[k],
                  error.c_str(), b.spread[k].sd, b.spread[k].lower, b.spread[k].upper);
    out += line;
  }
  return out + "wrote " + path_in(dir, kBootstrapTable) + "\n";
}

}  // namespace

std::string bootstrap_directory(const std::string& dir, const BootstrapOptions& o, const Progress& progress) {
  check_bootstrap_options(o);
  check_writable(path_in(dir, kBootstrapTable));
  // The three kinds of directory that the plain path does not handle are sorted out before
  // load_fitted_directory is called.
  if (has_covariates(dir)) return bootstrap_membership_directory(dir, o, progress);
  if (has_groups(dir))
    throw ToolError(dir + ": the bootstrap of a model of groups is not made; its standard errors are from the information, "
                          "its tests from compare --groups");
  if (is_trait_directory(dir))
    throw ToolError(dir + ": holds a fit of the latent trait model, which vornfit bootstrap does not draw from; its "
                          "standard errors are the observed information's");
  const FittedDirectory f = load_fitted_directory(dir, "", WithAgreement::no);
  // Taken before the replicates run, so that a refit of the directory in the meantime does not
  // lend its identity to this table.
  const std::string fit = fit_identity(dir);  // of the fit the replicates are drawn from
  const long cases = std::lround(f.model.N);  // as the replicates have them

  // The file is read once, and the same text is both hashed for the journal and parsed into the
  // control file, so the journal names exactly the fit that the replicates start from.
  const std::string best = read_file(path_in(dir, kBestControlFile));
  const ControlFile fitted = read_control(path_in(dir, kBestControlFile), best);
  const std::vector<std::string> names = f.estimate_names();
  BootstrapJournal journal(dir, o.replicates, journal_identity(dir, best, f, o), names, o.resume);
  const BootstrapRun b = run_bootstrap(fitted, f.model, f.parm, o, progress, dir, journal.finished(),
                                       [&journal](const ReplicateRow& r) { journal.append(r); });
  const std::vector<ReplicateRow>& rows = b.rows;
  try {
    write_files(dir, {{kBootstrapTable, bootstrap_file(fit, rows, names)}});
  } catch (const ToolError& e) {
    throw ToolError(e.what() + journal.resume_note());
  }
  journal.remove();

  char line[256];
  std::string out;
  out += resumed_line(journal, o.replicates);
  std::snprintf(line, sizeof line, "%d replicates of %ld cases, %d starts each: %zu fits on %s in %.2f s (%.1f fits/s)\n",
                o.replicates, cases, o.starts, b.fits, counted(b.threads, "thread", "threads").c_str(), b.seconds,
                static_cast<double>(b.fits) / b.seconds);
  // The observed G2 and X2 go in with the replicates' rows, as the p values set the one against
  // the other.
  return out + line + summary_lines(f, summarise(rows, f.fit.check.lik.G2, f.fit.check.lik.X2), names) + "wrote " +
         path_in(dir, kBootstrapTable) + "\n";
}

}  // namespace vornfit
