/*
 * Expands a grid of models from option text, fits them all to one reading of the ratings, and
 * prints and saves a ranked table. Models that cannot be prepared are noted and passed over; the
 * starts of the others are pooled into one list of jobs, each tagged with its model's position
 * among those kept. That position links a job, its winning result and its table row, so the list
 * of kept models and the job tags must advance together.
 */
#include "compare.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "files.h"
#include "number_text.h"
#include "prepare.h"
#include "state/run_state.h"
#include "tool_error.h"

namespace vornfit {
namespace {

// An empty text gives no parts, which the callers turn into an error. A comma at the end adds
// nothing, but "1,,3" gives an empty part in the middle, which the callers refuse as an unknown
// value.
std::vector<std::string> split(const std::string& list) {
  std::vector<std::string> parts;
  std::stringstream in(list);
  for (std::string part; std::getline(in, part, ',');) parts.push_back(part);
  return parts;
}

// The whole text must be the number: "3x" stops after one of its two characters and falls through
// to the error. Text without digits or out of int's range makes stoi throw, and the empty handler
// leads to the same message.
int class_count(const std::string& text) {
  try {
    size_t used = 0;
    const int n = std::stoi(text, &used);
    if (used == text.size()) return n;
  } catch (const std::exception&) {
  }
  throw ToolError("--classes: " + text + " is not a number of classes");
}

// "1-3,5" gives 1, 2, 3, 5, in the order typed, and a number named twice is kept twice. A missing
// end, as in "-2" or "1-", leaves an empty text that class_count refuses, and so does a second
// dash, as in "1-2-3".
std::vector<int> parse_classes(const std::string& text) {
  std::vector<int> classes;
  for (const std::string& part : split(text)) {
    const size_t dash = part.find('-');
    const int lo = class_count(part.substr(0, dash));
    const int hi = dash == std::string::npos ? lo : class_count(part.substr(dash + 1));
    // Testing lo from below and hi from above, with lo <= hi, bounds every number in between.
    if (lo < 1 || hi > vorn::MAXCLS || lo > hi)
      throw ToolError("--classes: " + part + " is not within 1 to " + std::to_string(vorn::MAXCLS));
    for (int c = lo; c <= hi; ++c) classes.push_back(c);
  }
  if (classes.empty()) throw ToolError("--classes: no number of classes given");
  return classes;
}

// The chosen values of one grid axis, from a list of names or "all".
template <class T>
std::vector<T> parse_axis(const std::string& option, const std::string& text,
                          const std::vector<std::pair<std::string, T>>& names) {
  std::vector<T> chosen;
  // Values are taken in the order typed, and "all" adds them in the order of `names`. This order
  // carries through parse_grid to the order of models with equal criteria.
  for (const std::string& part : split(text)) {
    if (part == "all") {
      for (const auto& n : names) chosen.push_back(n.second);
      continue;
    }
    auto it = std::find_if(names.begin(), names.end(), [&](const auto& n) { return n.first == part; });
    if (it == names.end()) throw ToolError(option + ": " + part + " is not one of the choices (or all)");
    chosen.push_back(it->second);
  }
  if (chosen.empty()) throw ToolError(option + ": nothing chosen");
  return chosen;
}

// Lowest Schwarz first. The sort has to be stable so that equal rows keep the order they came in,
// which from compare is grid order. Takes a copy, so the caller's rows stay as they are.
std::vector<ComparedModel> ranked(std::vector<ComparedModel> rows) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const ComparedModel& a, const ComparedModel& b) { return a.best.schwarz < b.best.schwarz; });
  return rows;
}

}  // namespace

std::vector<Model> parse_grid(const std::string& classes, const std::string& thresholds, const std::string& errors,
                              const std::string& ogives) {
  const std::vector<int> C = parse_classes(classes);
  const auto T = parse_axis<ThresholdModel>("--thresholds", thresholds,
                                            {{"per-rater", ThresholdModel::per_rater},
                                             {"bias", ThresholdModel::bias},
                                             {"identical", ThresholdModel::identical}});
  // For these two axes the values are the flags of Model: true stands for equal error and for the
  // logistic ogive.
  const auto E = parse_axis<bool>("--errors", errors, {{"free", false}, {"equal", true}});
  const auto O = parse_axis<bool>("--ogives", ogives, {{"normal", false}, {"logistic", true}});
  // The number of classes varies fastest and the ogive slowest: classes 1-2 with errors "all" and
  // one choice elsewhere gives 1 free, 2 free, 1 equal, 2 equal.
  std::vector<Model> grid;
  for (bool logistic : O)
    for (bool equal : E)
      for (ThresholdModel t : T)
        for (int c : C) grid.push_back({c, t, equal, logistic});
  return grid;
}

// The column widths of the header and of the rows are set in two separate format strings, which
// must be changed together.
std::string comparison_table(const std::vector<ComparedModel>& rows) {
  char line[1024];  // room for the widest double in a %.2f field
  std::snprintf(line, sizeof line, "%-32s %7s %10s %12s %14s %10s %12s %12s\n", "model", "classes", "parameters", "G2",
                "X2", "DF", "AIC", "Schwarz");
  std::string s = line;
  for (const ComparedModel& r : ranked(rows)) {
    const FitResult& b = r.best;
    std::snprintf(line, sizeof line, "%-32s %7d %10d %12.2f %14.2f %10d %12.2f %12.2f%s\n",
                  model_name(r.model).c_str(), r.model.classes, b.parameters, b.G2, b.X2, b.df, b.aic, b.schwarz,
                  b.converged ? "" : "  (not converged)");
    s += line;
  }
  return s;
}

// The rows stand in the same order as in the printed table, with six decimals where that shows
// two. The header line and the fields below must keep the same order.
std::string comparison_csv(const std::vector<ComparedModel>& rows) {
  std::string s = "model,thresholds,equal_error,ogive,classes,parameters,G2,X2,DF,AIC,Schwarz,converged,best_start\n";
  for (const ComparedModel& r : ranked(rows)) {
    const FitResult& b = r.best;
    s += model_name(r.model) + "," + threshold_name(r.model.thresholds) + "," + (r.model.equal_error ? "yes" : "no") +
         "," + (r.model.logistic ? "logistic" : "normal") + "," + std::to_string(r.model.classes) + "," +
         std::to_string(b.parameters) + "," + fixed(b.G2, 6) + "," + fixed(b.X2, 6) + "," + std::to_string(b.df) +
         "," + fixed(b.aic, 6) + "," + fixed(b.schwarz, 6) + "," + (b.converged ? "yes" : "no") + "," +
         std::to_string(b.start) + "\n";
  }
  return s;
}

std::string compare(const std::string& csv_path, const CompareOptions& options, const Progress& progress) {
  const RatingData d = read_rating_data(csv_path, options.ratings);
  std::vector<Model> fitted;
  std::vector<FitJob> jobs;
  std::string notes;
  for (const Model& m : options.grid) {
    ControlFile c;
    // Only the preparation is guarded: a ToolError here means this one model is left out, while an
    // error from making its starts ends the whole comparison.
    try {
      c = prepared_control(m, d.table, d.data.KDATA, csv_path, "");
    } catch (const ToolError& e) {
      notes += std::string("left out: ") + e.what() + "\n";
      continue;
    }
    // The starts are made from the control file as fit reads it, so that
    // each row is the fit that prepare and fit give for its model.
    const std::string input = control_text(c);
    // fitted.size() before the push_back below is this model's group number. A model left out uses
    // none: if the second of three is skipped, the third gets group 1 and is fitted[1].
    const std::vector<FitJob> starts =
        start_jobs(input, read_control("INPUT", input), static_cast<int>(fitted.size()), options.fit);
    jobs.insert(jobs.end(), starts.begin(), starts.end());
    fitted.push_back(m);
  }
  if (fitted.empty()) throw ToolError("no model of the grid can be fitted:\n" + notes);

  const FitRun run = fit_all(jobs, d.data.bytes, static_cast<int>(fitted.size()), options.fit.jobs, progress);
  // Comes before the winners are read, so that the rows are not built from a run that is refused.
  refuse_failed_fits(run, "");
  std::vector<ComparedModel> rows;
  // winner[g] is an index into the results of all jobs, not a start number within the group.
  for (size_t g = 0; g < fitted.size(); ++g) rows.push_back({fitted[g], run.results[static_cast<size_t>(run.winner[g])]});
  write_file(options.csv_path, comparison_csv(rows));
  return comparison_table(rows) + notes + "wrote " + options.csv_path + "\n";
}

}  // namespace vornfit
