/*
 * Rebuilds a fitted membership model from the files of its directory, without fitting again. The
 * cases are read with their covariates, counted back into a pattern table and compared with the
 * data file, and then become the likelihood's rows. The stored estimate is read against the model
 * built from those rows and goes to analyse_membership as the only start, which recomputes
 * everything reported. Finally each case is classified by its own covariates. Files that do not
 * belong together end in a ToolError.
 */
#include "inference/membership_directory.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "base/files.h"
#include "base/tool_error.h"
#include "data/pattern_table.h"
#include "inference/profile_agreement.h"
#include "model/likelihood.h"
#include "parallel/worker_threads.h"
#include "store/directory_design.h"
#include "store/directory_files.h"
#include "store/fit_record.h"
#include "store/pattern_file.h"

namespace vornfit {
namespace {

// rows_of and classify dereference `covariates` without testing it, so both are for directories
// where has_covariates holds.
struct DirectoryCases {
  std::vector<CaseRow> cases;
  std::optional<CovariateTable> covariates;
};

DirectoryCases cases_and_covariates(const std::string& dir, const ControlFile& c, const Labels& labels) {
  DirectoryCases d;
  // The cases come first because read_covariates takes them as an argument.
  read_cases(dir, c.NITEM, c.NCAT, {labels.id, labels.weights}, [&](const CaseRow& row) { d.cases.push_back(row); });
  d.covariates = read_covariates(dir, d.cases);
  return d;
}

MembershipStart estimate_of(const std::string& dir, const RatingModel& m, const Membership& b) {
  const std::string path = path_in(dir, kEstimateFile);
  MembershipStart s;
  try {
    const nlohmann::json j = nlohmann::json::parse(read_file(path));
    s.parm = j.at("parameters").get<std::vector<double>>();
    const std::vector<double> coefficients = j.at("coefficients").get<std::vector<double>>();
    // Coefficients are matched to covariates by position alone, so the names must agree in order
    // as well as in number; with two names swapped, each coefficient would act on the other
    // covariate. The ToolError thrown here passes the handler below, which takes JSON errors only.
    if (s.parm.size() != static_cast<size_t>(m.NPARM) || coefficients.size() != static_cast<size_t>(b.coefficients(m.NCLASS)) ||
        j.at("covariates").get<std::vector<std::string>>() != b.names)
      throw ToolError(path + ": not an estimate of this model with these covariates; run vornfit fit " + dir + " again");
    // The coefficients follow the NPARM rating parameters in one vector, the layout that the
    // likelihood, the standard errors and the classification index.
    s.parm.insert(s.parm.end(), coefficients.begin(), coefficients.end());
    s.start = j.at("start").get<int>();
    s.converged = j.at("converged").get<bool>();
    s.evaluations = j.at("evaluations").get<int>();
  } catch (const nlohmann::json::exception&) {
    throw ToolError(path + ": not the estimate that vornfit fit writes; run vornfit fit " + dir + " again");
  }
  // LL is computed afresh from the parameters and the rows just loaded, not taken from the file.
  s.LL = loglikelihood(m, b, s.parm);
  return s;
}

std::vector<MembershipCase> classify(const MembershipFit& f, const DirectoryCases& d) {
  std::vector<std::vector<int>> patterns;
  for (const CaseRow& row : d.cases) patterns.push_back(row.pattern);
  const std::vector<CaseMembership> classes = classify_by_covariates(f, patterns, d.covariates->rows);
  std::vector<MembershipCase> cases;
  // Classifications come back in the order of the patterns, so index n joins a case with its own.
  for (size_t n = 0; n < d.cases.size(); ++n) cases.push_back({d.cases[n], classes[n]});
  return cases;
}

CovariateRows rows_of(const ControlFile& c, const Labels& labels, const DirectoryCases& d) {
  std::vector<std::vector<int>> patterns;
  std::vector<double> weights;
  // Patterns and weights are filled in step with the covariate rows: entry n of each belongs to
  // case n.
  for (const CaseRow& row : d.cases) {
    patterns.push_back(row.pattern);
    weights.push_back(static_cast<double>(row.weight));
  }
  // Labels that name no form stand for the multinomial one.
  const std::optional<MembershipForm> form = parse_membership(labels.membership.empty() ? "multinomial" : labels.membership);
  if (!form)
    throw input_error(kLabelsFile, 0, "",
                      quoted(labels.membership) +
                          " is no class membership (multinomial, ordinal); run vornfit prepare again");
  CovariateRows rows = covariate_rows(c.NITEM, c.NCAT, patterns, d.covariates->rows, d.covariates->names, *form, weights);
  // The terms tell which design columns come from the same covariate; the joint tests of factors
  // are formed from them.
  rows.membership.terms = covariate_terms(d.covariates->names, labels.covariates);
  return rows;
}

}  // namespace

void check_cases_of_data(const std::string& dir, const ControlFile& prepared, const Labels& labels,
                         const std::vector<CaseRow>& cases, const std::string& data_name, const std::string& data) {
  // The weights are counted with the patterns, so a changed weight shows up just as a changed
  // rating does.
  PatternCounter counter;
  for (const CaseRow& c : cases) counter.add(c.pattern, c.weight);
  const PatternTable t = std::move(counter).table(prepared.NITEM, prepared.NCAT);
  // The table is written again in the format of the file it is compared with, since the test is
  // equality of the bytes.
  const std::string made = data_name == kDataFile ? data_file(t, prepared.KDATA).bytes : pattern_file_text(t, labels.raters);
  if (made != data)
    throw ToolError(path_in(dir, kCaseFile) + ": its cases are not those of " + data_name +
                    " beside it; run vornfit prepare again");
}

bool has_covariates(const std::string& dir) {
  // The link itself is examined, not its target, so a link that leads nowhere counts as present
  // and is not taken for a directory without covariates.
  return std::filesystem::symlink_status(path_in(dir, kCovariateFile)).type() != std::filesystem::file_type::not_found;
}

std::optional<CovariateRows> directory_covariates(const std::string& dir, const ControlFile& prepared,
                                                  const Labels& labels, const std::string& data_name,
                                                  const std::string& data) {
  // Looked for first: a directory without covariates reads no cases here.
  if (!has_covariates(dir)) return std::nullopt;
  const DirectoryCases d = cases_and_covariates(dir, prepared, labels);
  check_cases_of_data(dir, prepared, labels, d.cases, data_name, data);
  return rows_of(prepared, labels, d);
}

MembershipDirectory load_membership_directory(const std::string& dir, const std::string& panel, WithAgreement agreement) {
  MembershipDirectory md;
  md.dir = dir;
  md.control = read_fitted_input(dir).control;
  const std::string data_name = fitted_data_name(dir);
  const std::string data = read_file(path_in(dir, data_name));
  check_directory_design(dir, md.control, data_name, data);
  md.labels = read_labels(dir, md.control.NITEM, md.control.NCAT);
  // Rater names are resolved before the analysis, so a misspelt panel fails before the long
  // computation.
  const std::vector<int> chosen = panel.empty() ? std::vector<int>{} : named_raters(panel, md.labels.raters, "--panel");
  const std::optional<CovariateRows> rows = directory_covariates(dir, md.control, md.labels, data_name, data);
  if (!rows) throw ToolError(dir + ": no covariates (" + kCovariateFile + " is missing)");
  const RatingModel m = model_of(md.control, rows->cases);
  // With one start in the list, the winner's index passed on is 0.
  std::vector<MembershipStart> starts{estimate_of(dir, m, rows->membership)};
  md.fit = analyse_membership(m, rows->membership, std::move(starts), 0);
  if (agreement == WithAgreement::yes) md.agreement = membership_agreement(md.fit, chosen, cores());
  // The cases are read a second time because directory_covariates hands back only the likelihood's
  // rows, while the report needs each case as it stands in the file.
  md.cases = classify(md.fit, cases_and_covariates(dir, md.control, md.labels));
  return md;
}

}  // namespace vornfit
