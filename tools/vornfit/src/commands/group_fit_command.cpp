/*
 * Fits one model to several groups at once, some parameters each group's own and the rest shared,
 * then writes the estimate and its record and returns a text summary. fit_group_directory parses
 * the freed blocks, fits, computes the agreement and builds the files, and group_summary comes
 * last, after the files are written. Each group has a full parameter vector, indexed by group in
 * the order of `levels`, so the shared values appear in every vector.
 */
#include "commands/group_fit_command.h"

#include <algorithm>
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

// Standard errors that could not be computed are not finite, and print as a dash instead of "nan"
// or "inf".
std::string number_or_dash(double v, int decimals) { return std::isfinite(v) ? fixed(v, decimals) : "-"; }

// All vectors are stored because INPUT.best has room for one group only. "own" names the freed
// blocks, which tells a reader of the file which entries may differ between groups and which are
// repeats.
std::string estimate_json(const GroupFit& f) {
  const GroupStart& s = f.best();
  nlohmann::ordered_json groups = nlohmann::ordered_json::array();
  for (size_t g = 0; g < f.levels.size(); ++g) groups.push_back({{"group", f.levels[g]}, {"parameters", f.parm[g]}});
  const nlohmann::ordered_json j = {{"method", "lbfgs"},
                                    {"start", s.start},
                                    {"converged", s.estimate.converged},
                                    {"evaluations", s.estimate.evaluations},
                                    {"dimension", f.ic.parameters},
                                    {"column", f.column},
                                    {"own", freed_blocks_name(f.freedom)},
                                    {"groups", groups}};
  return j.dump(2) + "\n";
}

// The method is a constant here, as groups are fitted by the gradient fitter alone. The table has
// no G2 or flags columns, unlike the starts.csv of a model without groups.
std::string starts_table(const GroupFit& f) {
  std::string s = "start,LL,method,evaluations,converged,seconds\n";
  for (const GroupStart& r : f.starts)
    s += std::to_string(r.start) + "," + shortest(r.estimate.LL) + ",lbfgs," + std::to_string(r.estimate.evaluations) + "," +
         (r.estimate.converged ? "yes" : "no") + "," + fixed(r.seconds, 3) + "\n";
  return s;
}

// "  F  0.3012 (se 0.0521), 0.6988 (se 0.0521)"
std::string probability_line(const GroupFit& f, size_t g) {
  // The level is followed by one space and the first value brings another, which gives the two
  // spaces of the example; later values bring a comma instead.
  std::string s = "  " + f.levels[g] + " ";
  for (size_t c = 0; c < f.prob[g].size(); ++c)
    s += (c ? ", " : " ") + fixed(f.prob[g][c], 4) + " (se " + number_or_dash(f.prob_se[g][c], 4) + ")";
  return s + "\n";
}

// "-1.6126 (se 0.2130), 0.0427 (se -)": group g's entries from `first`.
std::string values_line(const GroupFit& f, size_t g, int first, int count) {
  // `first` is a 0-based offset into the group's vector: with first 4 and count 3 the entries 4, 5
  // and 6 are printed.
  std::string s;
  for (size_t k = static_cast<size_t>(first); k < static_cast<size_t>(first + count); ++k)
    s += (k > static_cast<size_t>(first) ? ", " : "") + fixed(f.parm[g][k], 4) + " (se " + number_or_dash(f.parm_se[g][k], 4) + ")";
  return s;
}

// Why some of the groups' own rater parameters have no standard error, one
// line per reason, when the others have theirs.
std::string missing_error_lines(const GroupFit& f, const RatingModel& m) {
  // A vector searched before each insertion keeps the reasons in the order they are met and prints
  // each once, however many parameters share it. Weights are passed over because these lines
  // concern rater parameters, and shared parameters because they are no group's own.
  std::vector<std::string> reasons;
  for (size_t g = 0; g < f.parm.size(); ++g)
    for (int K = 1; K <= m.NPARM; ++K)
      if (const std::string& why = f.parm_note[g][static_cast<size_t>(K - 1)];
          per_group(m, f.freedom, K) && m.block_of(K) != Block::weight && !why.empty() &&
          std::find(reasons.begin(), reasons.end(), why) == reasons.end())
        reasons.push_back(why);
  std::string s;
  for (const std::string& why : reasons) s += "  se -: " + why + "\n";
  // When the whole fit has no standard errors, group_summary prints that one reason itself, and
  // the lines per parameter would only repeat it.
  return f.no_errors.empty() ? s : "";
}

}  // namespace

std::string group_summary(const GroupFit& f, const FitAgreement& agreement, const Labels& labels) {
  // The first group's model supplies the offsets and counts for all groups, which relies on every
  // group having the same layout.
  const RatingModel& m = f.groups.front();
  int converged = 0;
  for (const GroupStart& s : f.starts) converged += s.estimate.converged ? 1 : 0;
  const std::string own = freed_blocks_words(f.freedom);
  std::string s = std::to_string(f.starts.size()) + " fits, " + std::to_string(converged) + " converged\n" + "best: start " +
                  std::to_string(f.best().start) + ", LL " + fixed(f.best().estimate.LL, 2) + ", " +
                  std::to_string(f.ic.parameters) + " parameters, df " + count_text(f.ic.df) + ", BIC " + fixed(f.ic.BIC, 2) + "\n";
  // With all three blocks freed no rater parameter is shared, so nothing ties the groups to a
  // common scale. That changes two texts: the note on shared parameters is dropped, and the
  // heading below speaks of each group's own scale instead of the first group's.
  const bool all_own = f.freedom.locations && f.freedom.thresholds && f.freedom.errors;
  s += counted(static_cast<long>(f.levels.size()), "group", "groups") + " by " + f.column + "; each group's own: class probabilities" +
       (own.empty() ? "" : ", " + own) + (all_own ? "" : "; shared by all: the other rater parameters") + "\n";
  s += "class probabilities (classes by rising location):\n";
  for (size_t g = 0; g < f.levels.size(); ++g) s += probability_line(f, g);
  if (f.freedom.locations || f.freedom.thresholds || f.freedom.errors) {
    s += "each group's own rater parameters (" +
         (all_own ? std::string("each group on its own canonical scale") : "on the canonical scale of " + f.levels.front() + ", which every group shares") +
         "):\n";
    for (size_t g = 0; g < f.levels.size(); ++g) {
      if (f.freedom.locations) s += "  " + f.levels[g] + " locations " + values_line(f, g, m.locations(), m.NCLASS) + "\n";
      if (f.freedom.errors) s += "  " + f.levels[g] + " errors " + values_line(f, g, m.errors(), m.NALPHA) + "\n";
      // Biases have no switch of their own: they are freed together with the thresholds, and a
      // model without any skips the line.
      if (f.freedom.thresholds && m.NBIAS > 0) s += "  " + f.levels[g] + " biases " + values_line(f, g, m.biases(), m.NBIAS) + "\n";
      // Sets are numbered from 1 and hold NCAT - 1 thresholds each. With 5 categories that is 4
      // per set, so set 3 begins 8 entries after the first threshold. A rater is named only when
      // there are several sets, because a single set belongs to no one rater.
      if (f.freedom.thresholds)
        for (int t = 1; t <= m.NTSET; ++t)
          s += "  " + f.levels[g] + " thresholds" + (m.NTSET > 1 ? " " + labels.raters[static_cast<size_t>(t - 1)] : "") + " " +
               values_line(f, g, m.thresholds() + (t - 1) * (m.NCAT - 1), m.NCAT - 1) + "\n";
    }
  }
  if (f.freedom.locations || f.freedom.thresholds || f.freedom.errors) s += missing_error_lines(f, m);
  s += agreement_lines(f.accuracy, agreement, labels.raters);
  if (!f.no_errors.empty()) s += "no standard errors: " + f.no_errors + "\n";
  // Degeneracy is tested first and hides the edge warning, so a fit that is both gets the stronger
  // message only.
  if (f.degenerate) s += "warning: the model all but rules out an observed pattern of some group: a degenerate fit\n";
  else if (f.at_edge)
    s += "warning: an estimate at the edge of the parameter space (the data see fewer directions than the model has, a "
         "parameter on its search limit, or two thresholds equal): the chi-square reference of a test against "
         "this model does not hold\n";
  return s;
}

std::string fit_group_directory(const std::string& dir, const ControlFile& prepared, const std::string& input,
                                const std::string& data_name, const std::string& data, const GroupRows& rows,
                                const Labels& labels, const FitOptions& options, const std::string& freed) {
  // The list is parsed before the fit, so a misspelt block name stops the command without any
  // fitting done or file changed.
  const std::optional<GroupFreedom> freedom = parse_freed_blocks(freed);
  if (!freedom) throw ToolError("--free: " + quoted(freed) + " is not a list of thresholds, errors, locations");
  const GroupFit f = fit_group_model(prepared, rows, *freedom, options);
  const FitAgreement agreement = group_agreement(f, {}, thread_budget());
  ControlFile best = prepared;
  // The first group's vector stands in for all in INPUT.best; the other groups' values are found
  // in estimate.json alone.
  best.start = f.parm.front();
  std::vector<std::pair<std::string, std::string>> files{
      {kBestControlFile, control_text(best)}, {kEstimateFile, estimate_json(f)}, {kStartsTable, starts_table(f)}};
  // Two lists are kept because groups.csv is an input: its bytes belong in the record, so that a
  // later change to it can be noticed, but it must not be among the files written.
  std::vector<std::pair<std::string, std::string>> recorded = files;
  recorded.insert(recorded.begin(), {kGroupFile, read_file(path_in(dir, kGroupFile))});
  // The record leads the list for the same reason as in fit_directory: if writing stops midway,
  // the outputs do not match it.
  files.insert(files.begin(), {kFitRecord, fit_record_text(input, data_name, data, recorded)});
  write_files(dir, files);
  return group_summary(f, agreement, labels);
}

}  // namespace vornfit
