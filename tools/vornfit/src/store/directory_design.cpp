#include "store/directory_design.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "base/csv_table.h"
#include "base/files.h"
#include "base/tool_error.h"
#include "store/directory_files.h"
#include "store/labels.h"

namespace vornfit {
namespace {

std::string again(const std::string& dir) {
  return "run vornfit prepare -o " + dir + " again, or put back this file";
}

std::string raters_text(long n) { return std::to_string(n) + (n == 1 ? " rater" : " raters"); }

// The numbers of a free-format data file, as blank- or comma-separated words.
std::vector<std::string_view> words(const std::string& bytes) {
  std::vector<std::string_view> w;
  const char* kGaps = " \t\r\n,";
  for (size_t a = bytes.find_first_not_of(kGaps); a != std::string::npos; a = bytes.find_first_not_of(kGaps, a)) {
    const size_t b = std::min(bytes.find_first_of(kGaps, a), bytes.size());
    w.emplace_back(bytes.data() + a, b - a);
    a = b;
  }
  return w;
}

void check_engine_data(const std::string& path, const std::string& dir, const ControlFile& c,
                       const std::string& bytes) {
  const std::vector<std::string_view> w = words(bytes);
  if (c.KDATA != 1) {
    const double cells = std::pow(static_cast<double>(c.NCAT), c.NITEM);
    if (static_cast<double>(w.size()) != cells)
      throw ToolError(path + ": " + std::to_string(w.size()) + " frequencies, but the full table of INPUT's " +
                      raters_text(c.NITEM) + " and " + std::to_string(c.NCAT) + " categories has " +
                      std::to_string(std::llround(cells)) + "; " + again(dir));
    return;
  }
  if (w.empty()) return;  // the engine says what is wrong with it
  const std::string first(w.front());
  char* end = nullptr;
  const long patterns = std::strtol(first.c_str(), &end, 10);
  if (*end != '\0' || patterns < 0) return;
  const size_t expected = 1 + static_cast<size_t>(patterns) * static_cast<size_t>(c.NITEM + 1);
  if (w.size() != expected)
    throw ToolError(path + ": " + std::to_string(w.size()) + " numbers, but a list of " + std::to_string(patterns) +
                    " patterns of INPUT's " + raters_text(c.NITEM) + " has " + std::to_string(expected) + "; " +
                    again(dir));
}

// The header of a CSV file, read no further than its first row.
CsvRow csv_header(const std::string& path) {
  struct Found {};
  CsvRow header;
  try {
    CsvReader reader(
        path, ',', [&](const CsvRow& h) { header = h; throw Found{}; }, [](const CsvRow&) {});
    read_file_in_pieces(path, [&](std::string_view piece) { reader.feed(piece); });
    reader.finish();
  } catch (const Found&) {
  }
  return header;
}

// A CSV file of DIR whose columns are `extra` ones and one per rater.
void check_rater_columns(const std::string& dir, const std::string& name, size_t extra, const ControlFile& c) {
  const std::string path = path_in(dir, name);
  if (!std::filesystem::exists(path)) return;  // cases.csv may be large: only its header is read
  const CsvRow header = csv_header(path);
  const long raters = static_cast<long>(header.fields.size()) - static_cast<long>(extra);
  if (raters != c.NITEM)
    throw ToolError(path + ":" + std::to_string(header.line) + ": " + raters_text(std::max(raters, 0L)) +
                    ", but INPUT has " + raters_text(c.NITEM) + "; " + again(dir));
}

// The latent trait's INPUT is its rater part, the model of one class, and
// its data are patterns.csv, which vorn cannot fit.
void check_latent(const std::string& dir, const ControlFile& c, const std::string& data_name) {
  const std::string path = path_in(dir, kLabelsFile);
  const std::string latent = read_labels(dir, c.NITEM, c.NCAT).latent;
  if (latent.empty()) return;
  if (latent != kTraitLatent)
    throw ToolError(path + ": latent " + quoted(latent) + " is neither classes nor trait; " + again(dir));
  if (c.NCLASS != 1)
    throw ToolError(path + ": the latent trait model, but INPUT has " + std::to_string(c.NCLASS) +
                    " classes; " + again(dir));
  if (data_name != kPatternFile)
    throw ToolError(path + ": the latent trait model, whose data are " + kPatternFile + ", but " + dir +
                    " has " + data_name + "; " + again(dir));
}

void check_labels(const std::string& dir, const ControlFile& c) {
  const std::string path = path_in(dir, kLabelsFile);
  const std::optional<std::string> bytes = read_file_if_present(path);
  if (!bytes) return;
  size_t raters = 0, levels = 0;
  try {
    const nlohmann::json j = nlohmann::json::parse(*bytes);
    raters = j.at("raters").size();
    levels = j.at("levels").size();
  } catch (const nlohmann::json::exception&) {
    return;  // read_labels says what is wrong with it
  }
  if (raters != static_cast<size_t>(c.NITEM) || levels != static_cast<size_t>(c.NCAT))
    throw ToolError(path + ": " + raters_text(static_cast<long>(raters)) + " and " + std::to_string(levels) +
                    " levels, but INPUT has " + raters_text(c.NITEM) + " and " + std::to_string(c.NCAT) +
                    " categories; " + again(dir));
}

// The columns of cases.csv besides the line and the raters: the identifier
// and the frequencies, when labels.json names them.
size_t optional_case_columns(const std::string& dir) {
  const std::optional<std::string> bytes = read_file_if_present(path_in(dir, kLabelsFile));
  if (!bytes) return 0;
  try {
    const nlohmann::json j = nlohmann::json::parse(*bytes);
    size_t n = 0;
    for (const char* key : {"id", "weights"}) n += j.contains(key) && !j[key].get<std::string>().empty() ? 1 : 0;
    return n;
  } catch (const nlohmann::json::exception&) {
    return 0;  // read_labels says what is wrong with it
  }
}

}  // namespace

void check_directory_design(const std::string& dir, const ControlFile& c, const std::string& data_name,
                            const std::string& data) {
  check_latent(dir, c, data_name);
  if (data_name == kDataFile)
    check_engine_data(path_in(dir, kDataFile), dir, c, data);
  else
    check_rater_columns(dir, kPatternFile, 1, c);
  check_rater_columns(dir, kCaseFile, 1 + optional_case_columns(dir), c);
  check_labels(dir, c);
}

}  // namespace vornfit
