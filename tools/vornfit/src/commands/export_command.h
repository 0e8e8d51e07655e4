// export: the fitted model of a directory as one JSON document
// (export_json.h) or as CSV tables (export_csv.h).
#pragma once

#include <string>

namespace vornfit {

enum class ExportForm { json, csv };

// Writes the export of DIR and returns what to print: nothing for JSON
// (written to standard output when `out` is empty), the lines that list the
// tables for CSV (in `out`, by default DIR/tables); `panel` names the panel
// design's chosen raters (load_fitted_directory).
std::string export_directory(const std::string& dir, ExportForm form, const std::string& out,
                             const std::string& panel = "");

}  // namespace vornfit
