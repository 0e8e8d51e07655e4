// What vornfit fit leaves in a directory, and its record of what it fitted:
// DIR/fit.sha256 holds the SHA-256 of the INPUT and data file of the fit and
// of every file the fit wrote, in the form that sha256sum writes and checks
// ("HEX  INPUT"). Results that no longer belong to the INPUT and DATA beside
// them (a later prepare into the same directory) are refused rather than
// shown as if they did, and so is a set of results of which some are not the
// fit's: a fit stopped while it renamed them into place, or a file changed.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "store/control_file.h"

namespace vornfit {

// The SHA-256 of the bytes, in lowercase hex.
std::string sha256_hex(const std::string& bytes);

// The files of a fit and of the commands that read it (bootstrap, export
// --csv's default tables directory), as prepare --force removes them.
const std::vector<std::string>& fit_result_files();

// The ones that DIR holds, for prepare to remove with its set of files;
// throws ToolError when there are any, unless `force`.
std::vector<std::string> fit_results_to_remove(const std::string& dir, bool force);

// The data file of DIR: DATA, or patterns.csv where prepare wrote the
// ratings there (some are missing).
std::string fitted_data_name(const std::string& dir);

// The record of a fit of these INPUT bytes and bytes of the data file, and
// of the files it wrote (pairs of name and bytes), among which a fit with
// covariates gives the covariates.csv it read, an input as INPUT is.
std::string fit_record_text(const std::string& input, const std::string& data_name, const std::string& data,
                            const std::vector<std::pair<std::string, std::string>>& results);

// Throws ToolError when DIR was left half prepared (prepare.partial), when
// it has no record, when its INPUT, data file or covariates.csv is not the
// one recorded, or when a result file is not the one recorded.
void check_fit_record(const std::string& dir);

// Whether DIR's record names the result file `name`: a file beside a fit
// that did not write it (an older fit's, a file of another kind of fit) is
// not one of its results.
bool records_result(const std::string& dir, const std::string& name);

// The fitted model of DIR: INPUT.best, its bytes and as read, once its fit
// record holds (check_fit_record); throws ToolError when DIR has no fit.
struct FittedInput {
  std::string bytes;
  ControlFile control;
};
FittedInput read_fitted_input(const std::string& dir);

// Throws ToolError when DIR was left half prepared: prepare was stopped
// while it renamed its files into place.
void check_prepared(const std::string& dir);

}  // namespace vornfit
