/*
 * Fits a grid of models to one ratings file and ranks them by the tier of their check and then by
 * BIC. compare checks the output paths, reads the ratings and calls compare_models, which drops
 * models equal to an earlier one, fits all starts in one run, adds the trait models and then makes
 * the BLRTs. Rows, prepared control files and the run's models are matched by index alone, so rows
 * must be neither sorted nor cut before add_blrt. The covariate and group comparisons start from
 * the finished rows, and the texts are joined at the end.
 */
#include "commands/compare.h"

#include "commands/covariate_compare.h"
#include "commands/group_compare.h"

#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <sstream>

#include "base/csv_table.h"
#include "base/design_limits.h"
#include "base/files.h"
#include "base/number_text.h"
#include "base/tool_error.h"
#include "commands/covariate_compare.h"
#include "estimation/prepared_control.h"
#include "inference/bias_test.h"
#include "inference/trait_fit.h"
#include "report/compare_plot.h"
#include "store/outputs.h"

namespace vornfit {
namespace {

// An empty list gives no parts and a comma at the end adds none, but "1,,2" gives an empty middle
// part, which both callers refuse as no number or no choice.
std::vector<std::string> split(const std::string& list) {
  std::vector<std::string> parts;
  std::stringstream in(list);
  for (std::string part; std::getline(in, part, ',');) parts.push_back(part);
  return parts;
}

// stoi stops at the first character it cannot use, so the length used is compared with the whole:
// "3x" is refused. Text without a number and a number too large for int throw inside the try and
// end in the same message.
int class_count(const std::string& text) {
  try {
    size_t used = 0;
    const int n = std::stoi(text, &used);
    if (used == text.size()) return n;
  } catch (const std::exception&) {
  }
  throw ToolError("--classes: " + text + " is not a number of classes");
}

// "1-3,5" gives 1, 2, 3, 5, in the order written. Repeats are kept, so "2,1-3" gives 2 twice;
// distinct_models drops the second later and says so in the notes.
std::vector<int> parse_classes(const std::string& text) {
  std::vector<int> classes;
  for (const std::string& part : split(text)) {
    // The first dash splits the part, so "-2" is read as a range with an empty lower end and
    // class_count refuses it.
    const size_t dash = part.find('-');
    const int lo = class_count(part.substr(0, dash));
    const int hi = dash == std::string::npos ? lo : class_count(part.substr(dash + 1));
    if (lo < 1 || hi > kMostClasses || lo > hi)
      throw ToolError("--classes: " + part + " is not within 1 to " + std::to_string(kMostClasses));
    for (int c = lo; c <= hi; ++c) classes.push_back(c);
  }
  // Reached with an empty option text, since every part that passes the checks adds at least one
  // number.
  if (classes.empty()) throw ToolError("--classes: no number of classes given");
  return classes;
}

// The chosen values of one grid axis, from a list of names or "all".
template <class T>
std::vector<T> parse_axis(const std::string& option, const std::string& text,
                          const std::vector<std::pair<std::string, T>>& names) {
  // The values keep the order of the list, and "all" adds them in the order of names, even those
  // already chosen. The order matters later: of two models that are the same for the data, the one
  // earlier in the grid is shown.
  std::vector<T> chosen;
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

// The classes column: their number, or "trait".
std::string classes_text(const Model& m) { return m.trait ? "trait" : std::to_string(m.classes); }

// The tier goes before BIC, so a fit of tier 0 with BIC 900 stands above one of tier 1 with BIC
// 850. Ties keep the order of the grid. The rows are taken by value, so the caller's own keep the
// order that its indices rely on.
std::vector<ComparedModel> ranked(std::vector<ComparedModel> rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const ComparedModel& a, const ComparedModel& b) {
    const int ta = a.fit.check.tier(), tb = b.fit.check.tier();
    return ta != tb ? ta < tb : a.fit.ic.BIC < b.fit.ic.BIC;
  });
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
  const auto E = parse_axis<bool>("--errors", errors, {{"free", false}, {"equal", true}});
  const auto O = parse_axis<bool>("--ogives", ogives, {{"normal", false}, {"logistic", true}});
  std::vector<Model> grid;
  // The number of classes varies fastest, so the models of one kind stand together: classes 1-5
  // with three threshold models, one error and one ogive give 15 models in three runs of five.
  for (bool logistic : O)
    for (bool equal : E)
      for (ThresholdModel t : T)
        for (int c : C) grid.push_back({c, t, equal, logistic});
  return grid;
}

// Adds trait models to a grid of class models, or puts them in its place. With "trait" alone the
// grid's models serve just as patterns for thresholds, errors and ogive.
std::vector<Model> with_latent(const std::vector<Model>& grid, const std::string& latent) {
  // Each choice is a pair of flags, classes first and trait second. They are merged below, so
  // "all", "classes,trait" and "trait,classes" give the same grid.
  const std::vector<std::pair<bool, bool>> chosen =
      parse_axis<std::pair<bool, bool>>("--latent", latent, {{"classes", {true, false}}, {"trait", {false, true}}});
  const bool classes = std::any_of(chosen.begin(), chosen.end(), [](const auto& c) { return c.first; });
  const bool trait = std::any_of(chosen.begin(), chosen.end(), [](const auto& c) { return c.second; });
  std::vector<Model> out;
  if (classes) out = grid;
  if (!trait) return out;
  for (const Model& m : grid) {
    const Model t{0, m.thresholds, m.equal_error, m.logistic, true};
    // A trait model has no number of classes, so grid models that differ in that alone would give
    // the same one: 15 models of 1 to 5 classes with three threshold models add 3 trait models,
    // not 15.
    if (std::none_of(out.begin(), out.end(), [&](const Model& k) {
          return k.trait && k.thresholds == t.thresholds && k.equal_error == t.equal_error && k.logistic == t.logistic;
        }))
      out.push_back(t);
  }
  return out;
}

// The dash stands for a row that was not tested and for one whose test failed; the notes and the
// CSV tell the two apart.
std::string blrt_text(const ComparedModel& r) {
  return r.blrt_p ? bootstrap_p_text(*r.blrt_p, r.blrt_replicates) : "-";
}

std::string comparison_table(const std::vector<ComparedModel>& rows) {
  // The BLRT column appears when at least one row has a p value. If every test failed it is
  // absent, and the notes give the reasons.
  const bool blrt = std::any_of(rows.begin(), rows.end(), [](const ComparedModel& r) { return r.blrt_p.has_value(); });
  // Every figure within its column: one too wide for fixed decimals is
  // written in exponent form.
  const auto figure = [](double v) { return fixed_within(v, 2, 12); };
  char line[1024];
  std::snprintf(line, sizeof line, "%-32s %7s %12s %10s %10s %12s %12s %12s %12s %12s %12s%s  %s\n", "model", "classes",
                "LL", "parameters", "DF", "G2", "X2", "AIC", "BIC", "aBIC", "CAIC", blrt ? "     BLRT p" : "", "flags");
  std::string s = line;
  for (const ComparedModel& r : ranked(rows)) {
    const FitAnalysis& f = r.fit;
    // Stays empty without the column, so its %s prints nothing. With it, a blank and ten
    // characters make the 11 of the heading "     BLRT p".
    char p[32] = "";
    if (blrt) std::snprintf(p, sizeof p, " %10s", blrt_text(r).c_str());
    std::snprintf(line, sizeof line, "%-32s %7s %12s %10d %10s %12s %12s %12s %12s %12s %12s%s  %s\n",
                  model_name(r.model).c_str(), classes_text(r.model).c_str(), figure(f.check.lik.LL).c_str(), f.ic.parameters,
                  count_text(f.ic.df).c_str(), figure(f.check.lik.G2).c_str(), figure(f.check.lik.X2).c_str(),
                  figure(f.ic.AIC).c_str(), figure(f.ic.BIC).c_str(), figure(f.ic.aBIC).c_str(),
                  figure(f.ic.CAIC).c_str(), p, flag_text(f.check.flags).c_str());
    s += line;
  }
  return s;
}

// Unlike the printed table, the columns are the same whether or not a BLRT was made. An empty
// BLRT_p beside a BLRT_failure is a test that failed; with both empty there was no test.
std::string comparison_csv(const std::vector<ComparedModel>& rows) {
  std::string s =
      "model,thresholds,equal_error,ogive,classes,LL,parameters,DF,G2,X2,AIC,BIC,aBIC,CAIC,BLRT_p,flags,converged,"
      "best_start,BLRT_failure,BLRT_replicates\n";
  for (const ComparedModel& r : ranked(rows)) {
    const FitAnalysis& f = r.fit;
    // Flags are joined by semicolons so that they stay in one field, and the failure goes through
    // csv_field because its text may hold commas or quotes. BLRT_p is the number itself, with no
    // "<=" at the floor; the replicates column lets a reader work that out.
    s += model_name(r.model) + "," + threshold_name(r.model.thresholds) + "," + (r.model.equal_error ? "yes" : "no") +
         "," + (r.model.logistic ? "logistic" : "normal") + "," + classes_text(r.model) + "," +
         shortest(f.check.lik.LL) + "," + std::to_string(f.ic.parameters) + "," + count_text(f.ic.df) + "," +
         shortest(f.check.lik.G2) + "," + shortest(f.check.lik.X2) + "," + shortest(f.ic.AIC) + "," +
         shortest(f.ic.BIC) + "," + shortest(f.ic.aBIC) + "," + shortest(f.ic.CAIC) + "," +
         (r.blrt_p ? shortest(*r.blrt_p) : "") + "," + flag_text(f.check.flags, ";") + "," + (r.best.converged ? "yes" : "no") + "," + std::to_string(r.best.start) +
         "," + csv_field(r.blrt_failure) + "," + (r.blrt_replicates > 0 ? std::to_string(r.blrt_replicates) : "") + "\n";
  }
  return s;
}

// Maps a model to the one that stands for all those giving the same fit to data of NCAT
// categories. It serves comparison alone: the model fitted and shown is the one asked for.
Model equivalent_model(const Model& m, int NCAT) {
  Model e = m;
  // With two categories a rater has a single threshold, which a shift of the rater's own can put
  // anywhere, so bias is the same as per-rater.
  if (NCAT == 2 && e.thresholds == ThresholdModel::bias) e.thresholds = ThresholdModel::per_rater;
  // With one class, free thresholds can match each rater's category shares whatever the error or
  // ogive, so both are set to one value. This must follow the step above: for two categories, 1
  // class with bias, equal error and logistic ogive first becomes per-rater and then free and
  // normal.
  if (!e.trait && e.classes == 1 && e.thresholds == ThresholdModel::per_rater) e.equal_error = e.logistic = false;
  return e;
}

namespace {

// A member added to Model that changes the fit has to be compared here and in same_kind, or
// distinct_models would drop models that differ in it.
bool same_model(const Model& a, const Model& b) {
  return a.classes == b.classes && a.thresholds == b.thresholds && a.equal_error == b.equal_error &&
         a.logistic == b.logistic && a.trait == b.trait;
}

// As same_model but for the number of classes: the models that agree form the ladder along which
// the BLRT and the edge warning look.
bool same_kind(const Model& a, const Model& b) {
  return a.thresholds == b.thresholds && a.equal_error == b.equal_error && a.logistic == b.logistic && a.trait == b.trait;
}

std::string described(const Model& m) {
  return m.trait ? "the trait model " + model_name(m) : model_name(m) + " with " + counted(m.classes, "class", "classes");
}

// The grid without the models that are the same as one before them for the
// data, each said in `notes`.
std::vector<Model> distinct_models(const std::vector<Model>& grid, int NCAT, std::string& notes) {
  std::vector<Model> kept;
  for (const Model& m : grid) {
    // The equivalents are compared but the model is kept as asked, and the first in the grid wins.
    // With two categories, "per-rater,bias" shows per-rater and notes bias as the same. A model
    // repeated in the options is dropped here too.
    const auto same = std::find_if(kept.begin(), kept.end(), [&](const Model& k) {
      return same_model(equivalent_model(k, NCAT), equivalent_model(m, NCAT));
    });
    if (same == kept.end()) kept.push_back(m);
    else notes += "same model: " + described(m) + " is " + described(*same) + " for these data, shown once\n";
  }
  return kept;
}

// The models of the grid shown as another that are the model of one class
// fewer of a model shown: its BLRT needs the smaller model fitted in its own
// design, the design the test's start of one class more is made from (the
// 1-class model of equal error is shown as that of free error, and its
// 2-class model is tested against it all the same).
std::vector<Model> hidden_nulls(const std::vector<Model>& grid, const std::vector<Model>& shown) {
  std::vector<Model> nulls;
  const auto in = [](const std::vector<Model>& models, const auto& is) {
    return std::any_of(models.begin(), models.end(), is);
  };
  // A model is taken if it is not shown itself, is not taken already, and a shown model of its
  // kind has one class more. Models are compared as written here, not by their equivalents,
  // because the null is wanted in its own design.
  for (const Model& m : grid)
    if (!in(shown, [&](const Model& s) { return same_model(s, m); }) &&
        !in(nulls, [&](const Model& n) { return same_model(n, m); }) &&
        in(shown, [&](const Model& s) { return same_kind(s, m) && s.classes == m.classes + 1; }))
      nulls.push_back(m);
  return nulls;
}

// The BLRT of every row of the first `shown` whose model has a row of one
// class fewer.
void add_blrt(std::vector<ComparedModel>& rows, size_t shown, const StartsRun& run,
              const std::vector<ControlFile>& prepared, const BlrtOptions& options, const Progress& progress,
              std::string& notes) {
  std::vector<BlrtStep> steps;
  std::vector<size_t> tested;
  // Row a is the larger model and row n its null. The nulls that are not shown stand after the
  // first `shown` rows, so n runs over all rows and they serve as nulls without being tested.
  // Classes 2-4 give two steps, 3 against 2 and 4 against 3.
  for (size_t a = 0; a < shown; ++a)
    for (size_t n = 0; n < rows.size(); ++n)
      if (same_kind(rows[a].model, rows[n].model) && rows[n].model.classes == rows[a].model.classes - 1) {
        // Index n must mean the same model in run.models, rows and prepared, as must a in rows and
        // prepared; hence rows still in the order of the run.
        steps.push_back({run.models[n], rows[n].best.parm, rows[n].fit.check.lik.LL, rows[a].fit.check.lik.LL,
                         prepared[n], prepared[a]});
        tested.push_back(a);
      }
  // Nothing to test, as with classes 2,4, where no row has one class fewer than another, or with
  // trait models alone.
  if (steps.empty()) return;
  const std::vector<BlrtResult> results = blrt(steps, options, progress);
  for (size_t k = 0; k < steps.size(); ++k) {
    ComparedModel& row = rows[tested[k]];
    // A failed test leaves its row without a p value, records the reason in the row and the notes,
    // and does not hold up the others.
    if (results[k].failure.empty()) {
      row.blrt_p = results[k].p;
      row.blrt_replicates = options.replicates;
    } else {
      row.blrt_failure = results[k].failure;
      notes += "BLRT of " + model_name(row.model) + " with " + std::to_string(row.model.classes - 1) + " against " +
               counted(row.model.classes, "class", "classes") + " not made: " + results[k].failure + "\n";
    }
  }
}

// Takes rows already ranked, at least one, so that the first is the best. With classes 1-5, a best
// model of 5 classes is warned of and one of 3 is not. Just rows of the same kind count, so a
// class count reached by another threshold model does not silence the warning.
std::string edge_warning(const std::vector<ComparedModel>& ranked_rows) {
  const Model& best = ranked_rows.front().model;
  if (best.trait) return "";
  for (const ComparedModel& r : ranked_rows)
    if (same_kind(r.model, best) && r.model.classes > best.classes) return "";
  if (ranked_rows.size() < 2) return "";
  return "warning: the lowest BIC is at " + counted(best.classes, "class", "classes") + ", the most the grid has for " +
         model_name(best) +
         (best.classes < kMostClasses ? "; extend --classes to see whether more classes fit better\n"
                                      : ", vornfit's limit\n");
}

}  // namespace

Comparison compare_models(const RatingData& d, const CompareOptions& options, const Progress& progress,
                          const std::function<void(const Comparison&)>& grid_done) {
  const std::string& csv_path = d.ratings.file;
  std::vector<Model> fitted;
  std::vector<ControlFile> prepared;
  std::vector<FitJob> jobs;
  std::string notes;
  const std::vector<Model> shown = distinct_models(options.grid, d.table.NCAT, notes);
  std::vector<Model> grid = shown;
  // The extra nulls go after the shown models, and just when there is a BLRT to need them, so that
  // cutting the rows at shown_fitted removes exactly these.
  if (options.blrt.replicates > 0) {
    const std::vector<Model> nulls = hidden_nulls(options.grid, shown);
    grid.insert(grid.end(), nulls.begin(), nulls.end());
  }
  // Multiplied as long long, since the product of two numbers that fit an int may not fit one.
  if (static_cast<long long>(grid.size()) * options.fit.starts > kMostFits)
    throw ToolError("--starts x the models of the grid: more than " + std::to_string(kMostFits) + " fits");
  size_t shown_fitted = 0;  // the rows of shown models come first
  for (size_t g = 0; g < grid.size(); ++g) {
    const Model& m = grid[g];
    if (m.trait) continue;
    ControlFile c;
    try {
      c = prepared_control(m, d.table, d.data.KDATA, csv_path, "");
    } catch (const ToolError& e) {
      // A model that cannot be prepared is noted and the rest go on. It enters neither fitted nor
      // prepared, so the indices of the two stay in step.
      notes += std::string("left out: ") + e.what() + "\n";
      continue;
    }
    // The starts are made from the control file as fit reads it, so that
    // each row is the fit that prepare and fit give for its model.
    const std::string input = control_text(c);
    // fitted.size() is this model's number in the run, so the jobs must be made before the model
    // is pushed below.
    const std::vector<FitJob> starts =
        start_jobs(input, read_control("INPUT", input), static_cast<int>(fitted.size()), options.fit);
    jobs.insert(jobs.end(), starts.begin(), starts.end());
    fitted.push_back(m);
    prepared.push_back(c);
    // Ends as the number of rows to show: with 6 shown models, one of them left out, and 2 nulls,
    // it is 5 while fitted holds 7.
    if (g < shown.size()) shown_fitted = fitted.size();
  }
  const bool traits = std::any_of(shown.begin(), shown.end(), [](const Model& m) { return m.trait; });
  // Nulls that were fitted do not count here, as they give no row to show. Past this check there
  // is at least one row, which compare relies on when it takes the first.
  if (shown_fitted == 0 && !traits) throw ToolError("no model of the grid can be fitted:\n" + notes);

  std::vector<ComparedModel> rows;
  StartsRun run;
  // With trait models alone there are no jobs, and run stays empty; add_blrt then gets no rows and
  // returns at once.
  if (!fitted.empty()) {
    run = fit_all(jobs, {fit_data(d.table, d.data.KDATA)}, static_cast<int>(fitted.size()),
                  {options.fit.jobs, options.fit.method, false}, progress);
    refuse_failed_fits(run, "");
    const std::vector<FitAnalysis> analysed = analyse_winners(run, options.fit.jobs);
    // winner[g] is the place among all results of the best start of model g, so the rows come out
    // in the order of fitted.
    for (size_t g = 0; g < fitted.size(); ++g)
      rows.push_back({fitted[g], run.results[static_cast<size_t>(run.winner[g])], analysed[g], std::nullopt, {}, 0});
  }
  // The traits' rows after every class fit's, which the BLRT takes by the
  // run's numbers.
  std::vector<ComparedModel> trait_rows;
  for (const Model& m : shown)
    if (m.trait) trait_rows.push_back(compared_trait(fit_trait(m, d.table, options.fit)));
  // A copy for grid_done: rows itself must keep the nulls and the run's order until the BLRT is
  // done.
  std::vector<ComparedModel> shown_rows(rows.begin(), rows.begin() + static_cast<long>(shown_fitted));
  shown_rows.insert(shown_rows.end(), trait_rows.begin(), trait_rows.end());
  if (grid_done) grid_done({ranked(shown_rows), notes});
  if (options.blrt.replicates > 0) add_blrt(rows, shown_fitted, run, prepared, options.blrt, progress, notes);
  // The nulls have served and are cut here, before the trait rows are added; the other way round
  // the cut would take the trait rows.
  rows.resize(shown_fitted);
  rows.insert(rows.end(), trait_rows.begin(), trait_rows.end());
  return {ranked(rows), notes};
}

std::string compare(const std::string& csv_path, const CompareOptions& options, const Progress& progress) {
  if (!options.ratings.covariates.empty()) refuse_engine_method(options.fit.method, "--method");
  // The outputs are checked before the grid is fitted, which may take long.
  // The default table is a file of the working directory's own, never
  // written through a link there.
  if (options.csv_path_given) check_output(options.csv_path);
  else check_writable(options.csv_path);
  // Keeps the table from overwriting the ratings it is made from. The group and plot outputs are
  // checked against the ratings and the table in the same way.
  refuse_needed_file(options.csv_path, {csv_path});
  const bool groups = !options.ratings.group.empty();
  if (groups) {
    if (!options.ratings.covariates.empty())
      throw ToolError("--groups and --covariates do not combine: give the group as a covariate, or compare each group's covariates apart");
    check_output(options.groups_csv_path);
    refuse_needed_file(options.groups_csv_path, {csv_path, options.csv_path});
  }
  if (!options.plot_path.empty()) {
    check_output(options.plot_path);
    refuse_needed_file(options.plot_path, {csv_path, options.csv_path});
  }
  // The same split as in the checks above: a path that was given goes through write_output, the
  // default one through write_file.
  const auto write_csv = [&](const std::string& table) {
    if (options.csv_path_given) write_output(options.csv_path, table);
    else write_file(options.csv_path, table);
  };
  const auto write_table = [&](const std::vector<ComparedModel>& rows) { write_csv(comparison_csv(rows)); };
  // The grid's table is written before the BLRT, which may take far longer:
  // a test that fails or is stopped does not take the grid with it.
  const auto grid_done = [&](const Comparison& grid) {
    if (options.blrt.replicates > 0) write_table(grid.rows);
  };
  std::vector<std::vector<int>> patterns;
  std::vector<double> weights;
  // The callback keeps each case's pattern and weight in reading order, since the covariate and
  // group comparisons match them by position with the covariates and the group of each case.
  const RatingData d = read_rating_data(csv_path, options.ratings, [&](const ReadCase& c) {
    patterns.push_back(c.pattern);
    weights.push_back(static_cast<double>(c.weight));
  });
  const auto [rows, notes] = compare_models(d, options, progress, grid_done);
  std::string with_covariates, table = comparison_csv(rows);
  if (!options.ratings.covariates.empty()) {
    CovariateRows cases = covariate_rows(d.table.NITEM, d.table.NCAT, patterns, d.covariates.rows,
                                         d.covariates.names, options.membership, weights);
    // covariate_rows is not given the terms, so they are set here, before the comparison and its
    // tables use the membership.
    cases.membership.terms = d.covariates.terms;
    const auto control = [&](const Model& m) { return prepared_control(m, d.table, d.data.KDATA, csv_path, ""); };
    const std::vector<CovariateComparison> c = compare_covariates(rows, cases, control, options.fit, options.blrt, progress);
    with_covariates = covariate_table(c, cases.membership);
    // The plain table is replaced by one extended with the covariate results, and the single write
    // below then serves both cases.
    table = covariate_csv(table, c, cases.membership);
  }
  std::string by_groups, ladder;
  if (groups) {
    const GroupRows cases = group_rows(d.table.NITEM, d.table.NCAT, patterns, d.groups.of_case, d.groups.column, d.groups.levels, weights);
    const auto control = [&](const Model& m) { return prepared_control(m, d.table, d.data.KDATA, csv_path, ""); };
    const std::vector<GroupComparison> c = compare_groups(rows, cases, control, options.fit, options.blrt);
    by_groups = group_table(c, cases);
    ladder = group_csv(c);
  }
  // Written after the covariate and group comparisons, so a failure there leaves the grid's table
  // from before the BLRT, if one was made. This write replaces that table with the full one.
  write_csv(table);
  // An output to "-" is no file, so no line says that it was written.
  std::string wrote = options.csv_path == "-" ? "" : "wrote " + options.csv_path + "\n";
  if (groups) {
    write_output(options.groups_csv_path, ladder);
    if (options.groups_csv_path != "-") wrote += "wrote " + options.groups_csv_path + "\n";
  }
  if (!options.plot_path.empty()) {
    write_output(options.plot_path, comparison_page(rows, std::filesystem::path(csv_path).filename().string()));
    if (options.plot_path != "-") wrote += "wrote " + options.plot_path + "\n";
  }
  // Ranked once more for the bias tests and the warnings, which look at the best model first; its
  // own flags are explained when its check is not proper.
  const std::vector<ComparedModel> order = ranked(rows);
  const std::string warning = order.front().fit.check.proper() ? "" : flag_warning(order.front().fit.check);
  return unused_category_warnings(d) + comparison_table(rows) + bias_test_lines(bias_tests(order)) + notes + warning +
         edge_warning(order) + with_covariates + by_groups + wrote;
}

}  // namespace vornfit
