/*
 * Gathers the covariate fields of the cases kept and codes them as numeric columns of a design.
 * Whether a column is numeric or categorical depends on all its values, so add only stores the
 * text and design does the coding afterwards. A separate function finds which covariate each coded
 * column came from, using the names alone.
 */
#include "data/covariates.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "base/tool_error.h"
#include "data/ratings.h"

namespace vornfit {
namespace {

// The whole field must be a finite number: "3 cm", "inf" and "+3" all fail, the last because
// from_chars takes no plus sign. One such field makes its whole column categorical.
bool parse_number(const std::string& field, double& v) {
  const char* end = field.data() + field.size();
  const auto [ptr, ec] = std::from_chars(field.data(), end, v);
  return ec == std::errc() && ptr == end && std::isfinite(v);
}

}  // namespace

CovariateCoder::CovariateCoder(std::string file, std::vector<std::string> columns)
    : file_(std::move(file)), columns_(std::move(columns)) {}

// Expects one field for each column, in the constructor's order. On false nothing is stored, so
// the caller must leave the case out too, or the rows of the design no longer line up with its
// cases.
bool CovariateCoder::add(std::span<const std::string> fields) {
  for (const std::string& f : fields)
    if (is_missing(f)) return false;
  fields_.emplace_back(fields.begin(), fields.end());
  return true;
}

CovariateDesign CovariateCoder::design() const {
  CovariateDesign d;
  d.rows.assign(fields_.size(), {});
  for (size_t k = 0; k < columns_.size(); ++k) {
    const std::string& column = columns_[k];
    std::vector<double> value(fields_.size());
    bool numeric = true;
    // Stops at the first field that is not a number; `value` is then only partly filled and is not
    // used.
    for (size_t n = 0; n < fields_.size() && numeric; ++n) numeric = parse_number(fields_[n][k], value[n]);
    std::map<std::string, size_t> levels;
    for (const std::vector<std::string>& f : fields_) levels.emplace(f[k], 0);
    if (levels.size() < 2)
      throw input_error(file_, 0, "",
                        "--covariates: column " + quoted(column) +
                            " has one value in every case kept, which tells the classes nothing");
    if (numeric) {
      d.names.push_back(column);
      d.terms.push_back(column);
      for (size_t n = 0; n < fields_.size(); ++n) d.rows[n].push_back(value[n]);
      continue;
    }
    // The limit applies to categorical columns alone; a numeric one, handled above, may have any
    // number of distinct values.
    if (levels.size() > kMostCovariateLevels)
      throw input_error(file_, 0, "",
                        "--covariates: column " + quoted(column) + " has " + std::to_string(levels.size()) +
                            " levels, more than the " + std::to_string(kMostCovariateLevels) +
                            " a categorical covariate may have");
    // The map is sorted by text, so the first level in that order is the reference and gets no
    // column of its own.
    size_t index = 0;
    for (auto& [level, at] : levels) {
      at = index++;
      if (at > 0) {
        d.names.push_back(column + "=" + level);
        d.terms.push_back(column);
      }
    }
    // One column for each level after the first: with levels A, B and C, a case of A gets 0 0, B
    // gets 1 0 and C gets 0 1.
    for (size_t n = 0; n < fields_.size(); ++n) {
      const size_t at = levels.at(fields_[n][k]);
      for (size_t l = 1; l < levels.size(); ++l) d.rows[n].push_back(l == at ? 1.0 : 0.0);
    }
  }
  return d;
}

// Walks both lists once, in order: names age, site=B, site=C with covariates age, site give age,
// site, site. If names are left over, the lists do not match and each name is returned as its own
// term.
std::vector<std::string> covariate_terms(const std::vector<std::string>& names,
                                         const std::vector<std::string>& covariates) {
  std::vector<std::string> terms;
  size_t j = 0;
  for (const std::string& column : covariates) {
    const std::string dummy = column + "=";
    if (j < names.size() && names[j] == column) terms.push_back(names[j++]);
    else
      for (; j < names.size() && names[j].size() > dummy.size() && names[j].rfind(dummy, 0) == 0; ++j)
        terms.push_back(column);
  }
  if (j != names.size() || terms.size() != names.size()) return names;
  return terms;
}

}  // namespace vornfit
