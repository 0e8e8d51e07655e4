/*
 * Reads the ratings once, builds the contents of the directory's files, and replaces the old files
 * together. Combinations of options that cannot work, names that cannot be stored, files that
 * cannot be written and results of an earlier fit are dealt with before the directory is touched.
 * One flag, whether the engine can take the data, decides the data file's name and contents and
 * the KDATA given to the control file. The report is put together last, after the commit, from the
 * counts gathered while reading.
 */
#include "commands/prepare.h"

#include <filesystem>

#include "base/files.h"
#include "base/number_text.h"
#include "base/tool_error.h"
#include "inference/trait_directory.h"
#include "store/case_table.h"
#include "store/covariate_file.h"
#include "store/directory_files.h"
#include "store/fit_record.h"
#include "store/group_file.h"
#include "store/labels.h"
#include "store/pattern_file.h"

namespace vornfit {
namespace {

// Keeps messages short when many rows are affected: eleven line numbers come out as the first ten
// followed by ", ...", while exactly ten are shown without the dots.
std::string lines_list(const std::vector<int>& lines) {
  constexpr size_t kShown = 10;
  std::string s;
  for (size_t k = 0; k < lines.size() && k < kShown; ++k) s += (k ? ", " : "") + std::to_string(lines[k]);
  return lines.size() > kShown ? s + ", ..." : s;
}

// What the data file holds, as prepare tells it.
std::string data_kind(const RatingData& d, bool trait) {
  // The order of the tests matters: trait data go to the pattern file even when the engine could
  // hold the table, so trait is asked first, and KDATA is consulted only for a table the engine
  // holds.
  if (trait) return "patterns of the latent trait model, which only vornfit fits";
  if (!engine_holds(d.table))
    return d.table.has_missing() ? "patterns with missing ratings" : "patterns beyond vorn's capacities";
  return d.data.KDATA == 1 ? "pattern list" : "full table";
}

// labels.json holds the names as JSON text, which must be UTF-8.
void check_names(const std::string& csv_path, const Ratings& r, const RatingOptions& o) {
  // Rater names come from the CSV header, so the error names that file; labels are tested only
  // when --levels gave them, and the error then names the option.
  for (const std::string& rater : r.raters)
    if (!valid_utf8(rater))
      throw input_error(csv_path, 0, rater, "the column name is not UTF-8 text, which labels.json must hold");
  if (!o.levels.empty())
    for (const std::string& level : r.levels)
      if (!valid_utf8(level)) throw input_error("--levels", 0, "", level + ": a label is not UTF-8 text, which labels.json must hold");
}

// "hospital: 3 groups (A 40 cases, B 31, C 20)".
std::string group_line(const GroupColumn& g, const std::vector<long>& weights) {
  // Adds up weights, not rows, so a row of weight 5 counts as five cases. `weights` needs an entry
  // for each entry of g.of_case, in the same order, and each code in of_case must be an index into
  // g.levels.
  std::vector<long> count(g.levels.size(), 0);
  for (size_t n = 0; n < g.of_case.size(); ++n) count[g.of_case[n]] += weights[n];
  std::string s = g.column + ": " + std::to_string(g.levels.size()) + " groups (";
  // Only the first group carries the word "cases"; the later ones show the bare number.
  for (size_t k = 0; k < g.levels.size(); ++k) s += (k ? ", " : "") + g.levels[k] + " " + (k ? std::to_string(count[k]) : counted(count[k], "case", "cases"));
  return s + ")";
}

}  // namespace

// Every file is made in full, beside the ones it replaces, before the first
// is renamed into place; the marker stands while they are renamed, so that a
// prepare stopped halfway leaves a directory that fit refuses.
std::string prepare(const std::string& csv_path, const std::string& dir, const PrepareOptions& options) {
  // Needs nothing from the data, so it is refused before the CSV is read.
  if (!options.ratings.group.empty() && !options.ratings.covariates.empty())
    throw ToolError("--group and --covariates do not combine: give the group as a covariate, or fit each group's covariates apart");
  CaseRows cases({options.ratings.id, options.ratings.weights});
  std::vector<int> lines;  // of the cases kept
  std::vector<long> weights;
  // The callback runs during the reading, once for each case handed over. `lines` and `weights`
  // grow in step, so entry n of both belongs to the same case; the covariate and group files and
  // group_line rely on that.
  const RatingData d = read_rating_data(csv_path, options.ratings, [&](const ReadCase& c) {
    cases.add(c.line, c.pattern, c.weight, c.id);
    lines.push_back(c.line);
    weights.push_back(c.weight);
  });
  const bool covariates = !options.ratings.covariates.empty();
  const bool groups = !options.ratings.group.empty();
  const bool trait = options.model.trait;
  if (trait && covariates) throw ToolError("--covariates: the latent trait model has no classes for covariates to enter");
  if (trait && groups) throw ToolError("--group: the latent trait model has no classes whose probabilities groups could differ in");
  check_names(csv_path, d.ratings, options.ratings);
  // Data that vorn's data file cannot hold (a missing rating, or more than
  // the engine's capacities) go to a file of vornfit's own, which only the
  // gradient fitter reads, and so do the latent trait's, which vorn does not
  // fit; the other file, from an earlier prepare, would be taken for them.
  const bool engine = engine_holds(d.table) && !trait;
  // A table that goes to the pattern file gets KDATA 1, whatever the reader put in d.data. The
  // trait model keeps the rest of this control file but has its start values replaced on the next
  // line, so the parameter count reported at the end is that of the replaced vector.
  ControlFile c = prepared_control(options.model, d.table, engine ? d.data.KDATA : 1, csv_path, options.title);
  if (trait) c.start = trait_control_start(options.model, d.table);
  const std::string data_name = engine ? kDataFile : kPatternFile;
  const std::string other_name = engine ? kPatternFile : kDataFile;
  const std::string data = engine ? d.data.bytes : pattern_file_text(d.table, d.ratings.raters);
  const std::string control = control_text(c);
  // An empty string stands for "does not apply" in the membership and latent fields: the first is
  // filled only with covariates, the second only for the trait model.
  const std::string labels = labels_text({d.ratings.raters, d.ratings.levels, csv_path, d.ratings.id, d.ratings.weights,
                                           covariates ? membership_name(options.membership) : "",
                                           options.ratings.covariates, trait ? kTraitLatent : ""});
  // Goes through the files that may be removed as well as those to be written, and the marker too,
  // so that a file that cannot be replaced is found while the directory is still unchanged. A
  // directory that does not exist yet has nothing to test.
  if (std::filesystem::is_directory(dir))
    for (const std::string& name : {data_name, other_name, std::string(kControlFile), std::string(kCaseFile),
                                    std::string(kLabelsFile), std::string(kCovariateFile), std::string(kGroupFile), std::string(kPrepareMarker)})
      check_writable(path_in(dir, name));

  // Comes before make_directory and the file set, so that a refusal because of an earlier fit
  // changes nothing.
  const std::vector<std::string> results = fit_results_to_remove(dir, options.force);
  make_directory(dir);
  // Lists just the files this run writes. The optional ones join only when they have contents, and
  // their branches below must use the same conditions; files to be removed are not listed.
  std::vector<std::string> names{data_name, kControlFile, kCaseFile, kLabelsFile};
  if (covariates) names.push_back(kCovariateFile);
  if (groups) names.push_back(kGroupFile);
  FileSet set(dir, names);
  set.add(data_name, data);
  set.add(kControlFile, control);
  // The case table is written straight into its new file, not first joined into one string as the
  // other files are.
  cases.write(set.stream(kCaseFile), d.ratings.raters);
  set.add(kLabelsFile, labels);
  // Without covariates a covariates.csv from an earlier prepare has to go, or it would stay beside
  // data it does not describe; the group file is treated the same way.
  if (covariates) set.add(kCovariateFile, covariate_file_text(d.covariates, lines));
  else set.remove(kCovariateFile);
  if (groups) set.add(kGroupFile, group_file_text(d.groups, lines));
  else set.remove(kGroupFile);
  // Exactly one of the two data files remains: the one written above stays and its counterpart
  // goes.
  set.remove(other_name);
  for (const std::string& name : results) set.remove(name);  // only once the new files are whole
  set.commit(kPrepareMarker);

  const Ratings& r = d.ratings;
  const std::string rows = r.weights.empty() ? "" : " in " + counted(r.rows, "row", "rows");
  // r.cases still includes the cases left out for a missing covariate or group, so they are
  // subtracted here: 120 cases of which 4 lack a covariate are reported as 116.
  std::string said = csv_path + ": " + std::to_string(r.cases - d.no_covariate_cases - d.no_group_cases) + " cases" + rows + ", " + std::to_string(r.NITEM()) +
                     " raters, " + std::to_string(r.NCAT()) + " categories, " +
                     std::to_string(d.table.patterns.size()) + " distinct patterns\n";
  if (r.missing > 0)
    said += std::to_string(r.missing) + " ratings are missing; their cases are kept with the ratings they have "
            "(--drop-incomplete drops them)\n";
  if (!r.dropped.empty())
    said += "dropped " + std::to_string(r.dropped.size()) + " rows with a missing rating (lines " +
            lines_list(r.dropped) + ")\n";
  if (!r.empty.empty())
    said += "dropped " + std::to_string(r.empty.size()) + " rows without any rating (lines " + lines_list(r.empty) + ")\n";
  // The number counts cases while the list holds lines of the CSV; with weights one line can stand
  // for several cases, so the two need not agree.
  if (!d.no_covariate.empty())
    said += "left out " + counted(d.no_covariate_cases, "case", "cases") + " with a missing covariate (lines " +
            lines_list(d.no_covariate) + ")\n";
  if (!d.no_group.empty())
    said += "left out " + counted(d.no_group_cases, "case", "cases") + " with a missing group (lines " + lines_list(d.no_group) + ")\n";
  said += unused_category_warnings(d);
  said += "wrote " + path_in(dir, data_name) + " (" + data_kind(d, trait) + ") and " + path_in(dir, kControlFile) + " (" +
          model_name(options.model) + ", " + (trait ? "the latent trait's rater part, 1 class" : counted(c.NCLASS, "class", "classes")) + ", " +
          std::to_string(c.start.size()) + " parameters)\n";
  if (covariates)
    said += "wrote " + path_in(dir, kCovariateFile) + " (" + joined(d.covariates.names, ", ") + "; " +
            membership_name(options.membership) + " class membership)\n";
  if (groups) said += "wrote " + path_in(dir, kGroupFile) + " (" + group_line(d.groups, weights) + ")\n";
  return said;
}

}  // namespace vornfit
