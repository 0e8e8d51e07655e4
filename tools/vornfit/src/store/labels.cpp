/*
 * Writes the names of raters and levels, with some optional texts, as JSON and reads them back.
 * Reading starts from the numbers 1 to n as names and replaces them with what the file gives, so a
 * directory without the file still yields a full set.
 */
#include "store/labels.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "base/files.h"
#include "base/tool_error.h"
#include "store/directory_files.h"

namespace vornfit {
namespace {

std::vector<std::string> numbers(int n) {
  std::vector<std::string> v;
  for (int k = 1; k <= n; ++k) v.push_back(std::to_string(k));
  return v;
}

}  // namespace

std::string labels_text(const Labels& l) {
  // ordered_json keeps the keys in the order of insertion, where plain json would sort them.
  nlohmann::ordered_json j;
  j["source"] = l.source;
  j["raters"] = l.raters;
  j["levels"] = l.levels;
  // Empty optional fields are left out, and read_labels gives them back as empty through its
  // defaults.
  if (!l.id.empty()) j["id"] = l.id;
  if (!l.weights.empty()) j["weights"] = l.weights;
  if (!l.membership.empty()) j["membership"] = l.membership;
  if (!l.covariates.empty()) j["covariates"] = l.covariates;
  if (!l.latent.empty()) j["latent"] = l.latent;
  // A file name need not be UTF-8; its bytes that are not show as U+FFFD.
  return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

Labels read_labels(const std::string& dir, int NITEM, int NCAT) {
  Labels l{numbers(NITEM), numbers(NCAT), "", "", "", "", {}};
  const std::string path = path_in(dir, kLabelsFile);
  const std::optional<std::string> bytes = read_file_if_present(path);
  if (!bytes) return l;
  try {
    const nlohmann::json j = nlohmann::json::parse(*bytes);
    auto raters = j.at("raters").get<std::vector<std::string>>();
    auto levels = j.at("levels").get<std::vector<std::string>>();
    // A list of another length is ignored here, not refused: with NITEM 3 and two names, the
    // raters stay "1", "2", "3". check_directory_design is what refuses such a file.
    if (raters.size() == static_cast<size_t>(NITEM)) l.raters = std::move(raters);
    if (levels.size() == static_cast<size_t>(NCAT)) l.levels = std::move(levels);
    // The default serves only an absent key; a value that is not a string throws and ends in the
    // last handler below.
    l.source = j.value("source", "");
    l.id = j.value("id", "");
    l.weights = j.value("weights", "");
    l.membership = j.value("membership", "");
    if (j.contains("covariates")) {
      const nlohmann::json& c = j["covariates"];
      if (!c.is_array() || !std::all_of(c.begin(), c.end(), [](const nlohmann::json& v) { return v.is_string(); }))
        throw ToolError(path + ": \"covariates\" is not a list of column names; run vornfit prepare again");
      l.covariates = c.get<std::vector<std::string>>();
    }
    l.latent = j.value("latent", "");
  } catch (const nlohmann::json::parse_error& e) {
    throw ToolError(path + ": not JSON (at byte " + std::to_string(e.byte) + "); run vornfit prepare again, or remove the file");
  } catch (const nlohmann::json::exception&) {
    throw ToolError(path + ": needs \"raters\" and \"levels\", lists of names; run vornfit prepare again, or remove the file");
  }
  return l;
}

}  // namespace vornfit
