// export: the fitted model of a directory as one JSON document
// (export_json.h) or as CSV tables (export_csv.h).
#pragma once

#include <string>

namespace vornfit {

enum class ExportForm { json, csv };

// Writes the export of DIR and returns what to print: the JSON document
// itself when `out` is empty, else nothing for JSON, and the lines that
// list the tables for CSV (in `out`, by default DIR/tables); `panel` names
// the panel design's chosen raters (load_fitted_directory).
std::string export_directory(const std::string& dir, ExportForm form, const std::string& out,
                             const std::string& panel = "");

}  // namespace vornfit
