/*
 * Turns a directory's cases and groups into the rows per group that the fit takes, and rebuilds a
 * finished fit from what the directory keeps. Loading fits nothing again: the freed blocks and the
 * winner's parameters are read back, the LL is computed afresh, and analyse_groups derives the
 * rest. Cases are classified only after that, since they need the vectors and class probabilities
 * it fills in. Everything about a case is tied to it by position, so the order in which cases are
 * read has to survive to the end.
 */
#include "inference/group_directory.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "base/files.h"
#include "base/tool_error.h"
#include "inference/membership_directory.h"
#include "inference/profile_agreement.h"
#include "parallel/worker_threads.h"
#include "store/directory_design.h"
#include "store/directory_files.h"
#include "store/fit_record.h"
#include "store/group_file.h"

namespace vornfit {
namespace {

// Entry n of groups.of_case is the group index of cases[n], so neither may be sorted or filtered
// without the other.
struct DirectoryCases {
  std::vector<CaseRow> cases;
  GroupColumn groups;
};

DirectoryCases cases_and_groups(const std::string& dir, const ControlFile& c, const Labels& labels) {
  DirectoryCases d;
  read_cases(dir, c.NITEM, c.NCAT, {labels.id, labels.weights}, [&](const CaseRow& row) { d.cases.push_back(row); });
  // read_groups takes the rows just read, so the cases must be complete before this call.
  d.groups = *read_groups(dir, d.cases);
  return d;
}

GroupRows rows_of(const ControlFile& c, const DirectoryCases& d) {
  std::vector<std::vector<int>> patterns;
  std::vector<double> weights;
  for (const CaseRow& row : d.cases) {
    patterns.push_back(row.pattern);
    weights.push_back(static_cast<double>(row.weight));
  }
  return group_rows(c.NITEM, c.NCAT, patterns, d.groups.of_case, d.groups.column, d.groups.levels, weights);
}

// The winner as estimate.json keeps it.
GroupStart estimate_of(const std::string& dir, const GroupFit& f) {
  const std::string path = path_in(dir, kEstimateFile);
  // The map follows from the freedom, so the caller must have set f.groups and f.freedom already,
  // and f.column and f.levels for the comparison below.
  const GroupMap map = parameter_map(f.groups.front(), f.freedom, f.groups.size());
  GroupStart s;
  try {
    const nlohmann::json j = nlohmann::json::parse(read_file(path));
    std::vector<std::vector<double>> lists;
    for (const nlohmann::json& g : j.at("groups")) lists.push_back(g.at("parameters").get<std::vector<double>>());
    // The count of lists is compared first and the loop stops at the first mismatch, so
    // f.levels[g] is never read past its end. Groups must match by name in the same order: levels
    // A, B do not accept an estimate written as B, A.
    bool fits = lists.size() == f.levels.size() && j.at("column").get<std::string>() == f.column;
    for (size_t g = 0; fits && g < lists.size(); ++g)
      fits = lists[g].size() == map.per_group_size() && j.at("groups")[g].at("group").get<std::string>() == f.levels[g];
    if (!fits) throw ToolError(path + ": not an estimate of this model with these groups; run vornfit fit " + dir + " again");
    s.start = j.at("start").get<int>();
    s.estimate.free = map.from_groups(lists);
    s.estimate.converged = j.at("converged").get<bool>();
    s.estimate.evaluations = j.at("evaluations").get<int>();
  } catch (const nlohmann::json::exception&) {
    throw ToolError(path + ": not the estimate that vornfit fit writes; run vornfit fit " + dir + " again");
  }
  // The LL is not taken from the file but computed at the stored vector on the cases just loaded.
  s.estimate.LL = GroupedKernel(f.groups, f.freedom).loglikelihood(s.estimate.free);
  return s;
}

GroupFreedom freedom_of(const std::string& dir) {
  const std::string path = path_in(dir, kEstimateFile);
  try {
    const std::optional<GroupFreedom> f = parse_freed_blocks(nlohmann::json::parse(read_file(path)).at("own").get<std::string>());
    // A freedom that does not parse falls through to the same error as malformed JSON or a missing
    // key, which is why the catch is empty.
    if (f) return *f;
  } catch (const nlohmann::json::exception&) {
  }
  throw ToolError(path + ": not the estimate that vornfit fit writes; run vornfit fit " + dir + " again");
}

}  // namespace

bool has_groups(const std::string& dir) {
  // symlink_status does not follow links, so a dangling link still counts as having groups instead
  // of passing for a directory without them.
  return std::filesystem::symlink_status(path_in(dir, kGroupFile)).type() != std::filesystem::file_type::not_found;
}

std::optional<GroupRows> directory_groups(const std::string& dir, const ControlFile& prepared, const Labels& labels,
                                          const std::string& data_name, const std::string& data) {
  // Looked for first: a directory without groups reads no cases here.
  if (!has_groups(dir)) return std::nullopt;
  const DirectoryCases d = cases_and_groups(dir, prepared, labels);
  check_cases_of_data(dir, prepared, labels, d.cases, data_name, data);
  return rows_of(prepared, d);
}

// Each group's probabilities and locations are set up once, then looked up for every case.
// group_of needs an entry for each case, below the number of groups.
std::vector<GroupCase> classify_by_group(const GroupFit& f, const std::vector<CaseRow>& cases, const std::vector<size_t>& group_of) {
  const RatingModel& m = f.groups.front();
  std::vector<RatingProbabilities> r;
  std::vector<std::vector<double>> locations;
  for (size_t g = 0; g < f.groups.size(); ++g) {
    r.emplace_back(f.groups[g], f.parm[g], false);
    locations.emplace_back(f.parm[g].begin() + m.locations(), f.parm[g].begin() + m.locations() + m.NCLASS);
  }
  std::vector<int> order(static_cast<size_t>(m.NCLASS));
  // Classes are numbered from 1 and kept as they stand in parm, nothing is sorted here: 3 classes
  // give 1, 2, 3.
  for (int c = 1; c <= m.NCLASS; ++c) order[static_cast<size_t>(c - 1)] = c;
  std::vector<GroupCase> out;
  for (size_t n = 0; n < cases.size(); ++n) {
    const size_t g = group_of[n];
    out.push_back({cases[n], g, classify_pattern(r[g], cases[n].pattern.data(), order, locations[g], f.prob[g].data())});
  }
  return out;
}

GroupDirectory load_group_directory(const std::string& dir, const std::string& panel) {
  GroupDirectory gd;
  gd.dir = dir;
  gd.control = read_fitted_input(dir).control;
  const std::string data_name = fitted_data_name(dir);
  const std::string data = read_file(path_in(dir, data_name));
  check_directory_design(dir, gd.control, data_name, data);
  gd.labels = read_labels(dir, gd.control.NITEM, gd.control.NCAT);
  const std::vector<int> chosen = panel.empty() ? std::vector<int>{} : named_raters(panel, gd.labels.raters, "--panel");
  const DirectoryCases d = cases_and_groups(dir, gd.control, gd.labels);
  check_cases_of_data(dir, gd.control, gd.labels, d.cases, data_name, data);
  const GroupRows rows = rows_of(gd.control, d);
  GroupFit f;
  for (const RatingModel& cases : rows.cases) f.groups.push_back(model_of(gd.control, cases));
  f.column = rows.column;
  f.levels = rows.levels;
  // The freedom has to be known before estimate_of, which builds its parameter map from it.
  f.freedom = freedom_of(dir);
  // The one stored start sits at index 0, the default winner, so best() finds it in
  // analyse_groups.
  f.starts.push_back(estimate_of(dir, f));
  gd.fit = analyse_groups(std::move(f));
  gd.cases = classify_by_group(gd.fit, d.cases, d.groups.of_case);
  gd.agreement = group_agreement(gd.fit, chosen, cores());  // one thread per core, as a class directory has
  return gd;
}

}  // namespace vornfit
