#include "commands/export_command.h"

#include "base/files.h"
#include "inference/fitted_directory.h"
#include "report/export_csv.h"
#include "report/export_json.h"
#include "store/directory_files.h"

namespace vornfit {

std::string export_directory(const std::string& dir, ExportForm form, const std::string& out) {
  if (form == ExportForm::json && !out.empty()) check_writable(out);
  const FittedDirectory m = load_fitted_directory(dir);
  warn_of_left_out_bootstrap(m);
  if (form == ExportForm::csv) return export_csv(m, out.empty() ? path_in(dir, kTablesDirectory) : out);
  const std::string text = export_json(m);
  if (out.empty()) return text;
  write_file(out, text);
  return "";
}

}  // namespace vornfit
