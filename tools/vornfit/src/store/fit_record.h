// What vornfit fit leaves in a directory, and its record of what it fitted:
// DIR/fit.sha256 holds the SHA-256 of the INPUT and data file of the fit, in the
// form that sha256sum writes and checks ("HEX  INPUT"). Results that no
// longer belong to the INPUT and DATA beside them (a later prepare into the
// same directory) are refused rather than shown as if they did.
#pragma once

#include <string>
#include <vector>

namespace vornfit {

// The SHA-256 of the bytes, in lowercase hex.
std::string sha256_hex(const std::string& bytes);

// The files of a fit and of the commands that read it (bootstrap, export
// --csv's default tables directory), as prepare --force removes them.
const std::vector<std::string>& fit_result_files();

// Throws ToolError when DIR holds any of them, unless `force`, which removes
// them.
void clear_fit_results(const std::string& dir, bool force);

// The data file of DIR: DATA, or patterns.csv where prepare wrote the
// ratings there (some are missing).
std::string fitted_data_name(const std::string& dir);

// The record of a fit of these INPUT bytes and bytes of the data file.
std::string fit_record_text(const std::string& input, const std::string& data_name, const std::string& data);

// Throws ToolError when DIR has no record, or when its INPUT or data file is
// not the one recorded.
void check_fit_record(const std::string& dir);

}  // namespace vornfit
