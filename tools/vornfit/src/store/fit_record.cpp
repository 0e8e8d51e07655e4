/*
 * Ties the results of a fit to the bytes it was made from, by a text record with one SHA-256 line
 * per file, and refuses a directory whose files no longer match it. The record starts with the
 * control file and the data file, and the check relies on that order to tell these two from the
 * lines after them. Reading a fitted model loads its bytes, then checks the prepare marker and the
 * record, and only then parses the bytes.
 */
#include "store/fit_record.h"

#include <openssl/evp.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "base/files.h"
#include "base/number_text.h"
#include "base/tool_error.h"
#include "store/directory_files.h"

namespace vornfit {
namespace {

// The checks below rebuild this whole line from a file's present bytes and compare text, so
// writing and checking must both go through here.
std::string record_line(const std::string& name, const std::string& bytes) { return sha256_hex(bytes) + "  " + name + "\n"; }

}  // namespace

std::string sha256_hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1)
    throw ToolError("cannot compute a SHA-256 digest");
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  // The high four bits come first: byte 0xA7 gives "a7". SHA-256 has 32 bytes, hence 64
  // characters.
  for (unsigned int k = 0; k < size; ++k) hex += {kHex[digest[k] >> 4], kHex[digest[k] & 15]};
  return hex;
}

// check_fit_record also uses this list as the names a record may hold after its inputs. A new
// result file must be added here, or records that name it are refused.
const std::vector<std::string>& fit_result_files() {
  static const std::vector<std::string> files{kBestControlFile, kReportFile,   kStartFile,      kConsoleFile,
                                              kStartsTable,     kEstimateFile, kAnalysisFile,   kFitRecord,      kBootstrapTable,
                                              kBootstrapJournal, kTablesDirectory};
  return files;
}

// Removes nothing itself: with `force` it only returns the names found, in the order of
// fit_result_files.
std::vector<std::string> fit_results_to_remove(const std::string& dir, bool force) {
  std::vector<std::string> present;
  for (const std::string& name : fit_result_files())
    if (std::filesystem::symlink_status(path_in(dir, name)).type() != std::filesystem::file_type::not_found)
      present.push_back(name);
  if (!present.empty() && !force)
    throw ToolError(dir + ": holds the results of a fit (" + joined(present, ", ") +
                    "); give --force to remove them, or prepare into another directory");
  return present;
}

std::string fitted_data_name(const std::string& dir) {
  // DATA wins when both files are there. With neither, the answer is still DATA, which
  // check_fit_record then reports as changed.
  const bool patterns = !read_file_if_present(path_in(dir, kDataFile)) && read_file_if_present(path_in(dir, kPatternFile));
  return patterns ? kPatternFile : kDataFile;
}

std::string fit_record_text(const std::string& input, const std::string& data_name, const std::string& data,
                            const std::vector<std::pair<std::string, std::string>>& results) {
  std::string s = record_line(kControlFile, input) + record_line(data_name, data);
  for (const auto& [name, bytes] : results) s += record_line(name, bytes);
  return s;
}

void check_prepared(const std::string& dir) {
  if (std::filesystem::symlink_status(path_in(dir, kPrepareMarker)).type() != std::filesystem::file_type::not_found)
    throw ToolError(dir + ": vornfit prepare was stopped while it replaced the files there (" + kPrepareMarker +
                    " is left); run vornfit prepare again");
}

void check_fit_record(const std::string& dir) {
  // Comes before the record, so that a stopped prepare is reported as such and not as changed
  // inputs.
  check_prepared(dir);
  const std::optional<std::string> record = read_file_if_present(path_in(dir, kFitRecord));
  if (!record)
    throw ToolError(dir + ": no record of what was fitted (" + kFitRecord + " is missing); run vornfit fit " + dir +
                    " again");
  std::vector<std::string> changed;
  for (const std::string& name : {std::string(kControlFile), fitted_data_name(dir)}) {
    const std::optional<std::string> bytes = read_file_if_present(path_in(dir, name));
    // Digest and name are searched for together, so the same bytes recorded under another name do
    // not count as a match.
    if (!bytes || record->find(record_line(name, *bytes)) == std::string::npos) changed.push_back(name);
  }
  if (!changed.empty())
    throw ToolError(dir + ": the results of the fit are not of the " + joined(changed, " and ") +
                    " beside them, which changed after vornfit fit; run vornfit fit " + dir + " again");
  // The result files that the record names after INPUT and the data file.
  std::vector<std::string> mixed;
  size_t at = 0;
  for (int line = 1; at < record->size(); ++line) {
    // A last line without a newline is still read: `end` falls back to the record's size, and `at`
    // then passes it and ends the loop.
    const size_t end = std::min(record->find('\n', at), record->size());
    const std::string entry = record->substr(at, end - at);
    at = end + 1;
    // The control file and the data file were compared above.
    if (line <= 2) continue;
    const size_t gap = entry.find("  ");
    // An entry without the two spaces gets an empty name, which is in no list and so is refused
    // below as not a record.
    const std::string name = gap == std::string::npos ? "" : entry.substr(gap + 2);
    // The covariates and the groups are inputs of the fit, as INPUT and the data are.
    if (name == kCovariateFile || name == kGroupFile) {
      const std::optional<std::string> bytes = read_file_if_present(path_in(dir, name));
      // `entry` was cut before its newline, which record_line includes, so it is put back for the
      // comparison.
      if (!bytes || record_line(name, *bytes) != entry + "\n")
        throw ToolError(dir + ": the results of the fit are not of the " + name +
                        " beside them, which changed after vornfit fit; run vornfit fit " + dir + " again");
      continue;
    }
    if (std::find(fit_result_files().begin(), fit_result_files().end(), name) == fit_result_files().end())
      throw ToolError(path_in(dir, kFitRecord) + ":" + std::to_string(line) +
                      ": not a record that vornfit fit wrote; run vornfit fit " + dir + " again");
    const std::optional<std::string> bytes = read_file_if_present(path_in(dir, name));
    // Mismatches are collected, not thrown at once, so that one message names the whole mixed set.
    if (!bytes || record_line(name, *bytes) != entry + "\n") mixed.push_back(name);
  }
  if (!mixed.empty())
    throw ToolError(dir + ": the files of the fit are not one set (" + joined(mixed, ", ") + " not as " + kFitRecord +
                    " records them): a fit was stopped while it replaced them, or they were changed; run vornfit "
                    "fit " + dir + " again");
}

// The spaces before the name and the newline after it bound the search, so "INPUT" is not found in
// the line of "INPUT.best". A missing record reads as empty text and gives false.
bool records_result(const std::string& dir, const std::string& name) {
  std::string record(1, '\n');
  record += read_file_if_present(path_in(dir, kFitRecord)).value_or("");
  return record.find("  " + name + "\n") != std::string::npos;
}

FittedInput read_fitted_input(const std::string& dir) {
  const std::string path = path_in(dir, kBestControlFile);
  std::optional<std::string> bytes = read_file_if_present(path);
  // Tested before the record, so that a directory without a fit gets this message and not the one
  // about a missing record.
  if (!bytes) throw ToolError(dir + ": no fitted model (INPUT.best is missing); run vornfit fit " + dir + " first");
  check_fit_record(dir);
  ControlFile control = read_control(path, *bytes);
  // The bytes are moved out only now, after read_control has parsed them.
  return {std::move(*bytes), std::move(control)};
}

}  // namespace vornfit
