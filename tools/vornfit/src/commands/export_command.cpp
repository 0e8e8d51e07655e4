/*
 * Loads the fitted model of a directory and writes it as one JSON document or as a set of CSV
 * tables. Output paths are checked before the load, and the kind of directory then picks the
 * branch: covariates, groups, a trait model, or otherwise the plain fit. JSON returns an empty
 * string because the document itself is the output, while CSV returns the lines its table writer
 * gives.
 */
#include "commands/export_command.h"

#include "base/files.h"
#include "base/tool_error.h"
#include "inference/fitted_directory.h"
#include "inference/group_directory.h"
#include "inference/membership_directory.h"
#include "inference/trait_directory.h"
#include "report/export_csv.h"
#include "report/export_json.h"
#include "report/group_export.h"
#include "report/membership_export.h"
#include "report/trait_export.h"
#include "store/directory_files.h"
#include "store/outputs.h"

namespace vornfit {
namespace {

// An empty `out` becomes "-". The text goes through the writer and is committed last, and the
// empty return value lets a caller pass it straight on.
std::string write_json(const nlohmann::ordered_json& j, const std::string& out) {
  OutputWriter writer(out.empty() ? "-" : out);
  writer.write(j.dump(2) + "\n");
  writer.commit();
  return "";
}

}  // namespace

std::string export_directory(const std::string& dir, ExportForm form, const std::string& out, const std::string& panel) {
  if (form == ExportForm::json && !out.empty()) {
    check_output(out);
    refuse_needed_file(out);
  }
  // The default tables are the directory's own, never written through a
  // link; a directory the user names is taken as it is.
  if (form == ExportForm::csv && out.empty()) check_own_directory(path_in(dir, kTablesDirectory));
  // For CSV an empty `out` selects the directory's own tables, so only an explicit "-" arrives
  // here.
  if (form == ExportForm::csv && out == "-") throw ToolError("-o -: export --csv writes a directory of tables");
  if (has_covariates(dir)) {
    const MembershipDirectory d = load_membership_directory(dir, panel);
    const nlohmann::ordered_json j = membership_json(d);
    if (form == ExportForm::csv) return membership_csv(j, d.labels.raters, out.empty() ? path_in(dir, kTablesDirectory) : out);
    return write_json(j, out);
  }
  if (has_groups(dir)) {
    const GroupDirectory d = load_group_directory(dir, panel);
    const nlohmann::ordered_json j = group_json(d);
    if (form == ExportForm::csv) return group_csv(j, d.labels.raters, out.empty() ? path_in(dir, kTablesDirectory) : out);
    return write_json(j, out);
  }
  if (is_trait_directory(dir)) {
    const FittedTrait m = load_fitted_trait(dir, panel);
    if (form == ExportForm::csv) return trait_csv(m, out.empty() ? path_in(dir, kTablesDirectory) : out);
    OutputWriter writer(out.empty() ? "-" : out);
    // The document reaches the writer piece by piece instead of as one string, so the commit has
    // to wait until the last piece is in.
    write_trait_json(m, [&](std::string_view piece) { writer.write(piece); });
    writer.commit();
    return "";
  }
  const FittedDirectory m = load_fitted_directory(dir, panel);
  warn_of_left_out_bootstrap(m);
  if (form == ExportForm::csv) return export_csv(m, out.empty() ? path_in(dir, kTablesDirectory) : out);
  OutputWriter writer(out.empty() ? "-" : out);
  write_export_json(m, [&](std::string_view piece) { writer.write(piece); });
  writer.commit();
  return "";
}

}  // namespace vornfit
