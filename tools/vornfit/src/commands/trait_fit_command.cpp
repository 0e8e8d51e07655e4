/*
 * Fits the latent trait model to a prepared directory's patterns and reports the result. The fit
 * is completed with accuracy and agreement figures, then written out as a control file, an
 * estimate, a table of starts and a record tied to the inputs. The same fit object feeds both the
 * files and the printed summary, so it must be complete before either is made.
 */
#include "commands/trait_fit_command.h"

#include <cmath>

#include "base/files.h"
#include "base/number_text.h"
#include "base/tool_error.h"
#include "commands/fit_command.h"
#include "inference/trait_agreement.h"
#include "inference/trait_directory.h"
#include "model/model_terms.h"
#include "parallel/worker_threads.h"
#include "store/directory_files.h"
#include "store/fit_record.h"
#include "store/pattern_file.h"

namespace vornfit {
namespace {

std::string number_or_dash(double v, int decimals) { return std::isfinite(v) ? fixed(v, decimals) : "-"; }

// The standard error shows as "-" in two cases: when the estimate has none, and when it has one
// that is not finite.
std::string estimate_lines(const FitAnalysis& f, const std::vector<std::string>& raters) {
  std::string s = "rater parameters (SE):\n";
  for (const ReportedEstimate& e : f.estimates)
    s += "  " + quantity_name(e.quantity, raters) + "  " + fixed(e.estimate, 4) + " (se " +
         (e.se ? number_or_dash(*e.se, 4) : "-") + ")\n";
  return s;
}

}  // namespace

std::string trait_summary(const TraitFit& f, const FitAgreement& agreement, const std::vector<std::string>& raters,
                          const std::vector<std::string>& levels) {
  const FitAnalysis& a = f.fit;
  // The range starts from the chosen fit's LL and widens over the starts with a finite LL. With a
  // chosen LL of -500 and starts at -500, -512.25 and NaN it prints -512.25 to -500.00. If the
  // chosen LL is itself NaN, fmin and fmax take the first finite start instead; with none, both
  // ends print as dashes.
  double lo = a.check.lik.LL, hi = a.check.lik.LL;
  int converged = 0;
  for (const StartFit& r : f.starts) {
    if (std::isfinite(r.check.lik.LL)) lo = std::fmin(lo, r.check.lik.LL), hi = std::fmax(hi, r.check.lik.LL);
    converged += r.converged ? 1 : 0;
  }
  const InformationCriteria& ic = a.ic;
  return std::to_string(f.starts.size()) + " fits, " + std::to_string(converged) + " converged; LL from " +
         number_or_dash(lo, 2) + " to " + number_or_dash(hi, 2) + "\nlatent trait, " + rater_model_words(f.design) +
         ", on " + std::to_string(f.design.NCLASS) + " nodes\nbest: start " + std::to_string(f.best.start) + ", LL " +
         number_or_dash(a.check.lik.LL, 2) + ", G2 " + fixed(a.check.lik.G2, 6) + ", " +
         std::to_string(ic.parameters) + " parameters, df " + count_text(ic.df) + ", BIC " + fixed(ic.BIC, 2) + "\n" +
         estimate_lines(a, raters) + agreement_lines(a.accuracy, agreement, raters) + boundary_note(a, raters, levels) +
         flag_warning(a.check);
}

std::string fit_trait_directory(const std::string& dir, const ControlFile& prepared, const std::string& input,
                                const std::string& data, const Labels& labels, const FitOptions& options) {
  // Refused before the pattern file is read, so a wrong method costs no work and writes nothing.
  if (options.method != Method::lbfgs)
    throw ToolError("--method " + std::string(method_name(options.method)) +
                    ": the latent trait model is fitted by the gradient fitter alone; fit with --method lbfgs");
  const PatternTable t = read_pattern_file(path_in(dir, kPatternFile), data, prepared.NCAT);
  TraitFit f = fit_trait(trait_model_of(prepared), t, options);
  // Must come before the estimate text and the summary, which are both made from `f`; the summary
  // reads the accuracy from it.
  f.fit.accuracy = trait_accuracy(f.design, f.fit);
  const FitAgreement agreement = trait_agreement(f.design, f.best.parm, {}, thread_budget());
  // A copy of the prepared control file in which only the start values change, so the title,
  // switches and fixed list stay those the user prepared.
  ControlFile best = prepared;
  best.start = trait_control_vector(trait_parameters(f.design, f.best.parm));
  std::vector<std::pair<std::string, std::string>> files{{kBestControlFile, control_text(best)},
                                                         {kEstimateFile, trait_estimate_text(f)},
                                                         {kStartsTable, starts_csv(f.starts)}};
  // The record's text is made from `files` while it holds just the three results, and only then
  // put in front of them, so it does not cover itself.
  files.insert(files.begin(), {kFitRecord, fit_record_text(input, kPatternFile, data, files)});
  write_files(dir, files);
  return trait_summary(f, agreement, labels.raters, labels.levels);
}

}  // namespace vornfit
