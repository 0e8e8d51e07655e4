// Random bytes as the files vornfit reads: a ratings CSV (with integer
// categories or with labels, keeping or dropping incomplete cases), a
// pattern file, a bootstrap table, a table of covariates (every column
// coded as prepare --covariates codes them) and a column of groups (as
// prepare --group takes them), chosen by the first byte. A file it
// cannot take must end in a ToolError with one line naming the file; the
// ratings it takes are tabulated and the model's likelihood computed at
// the start prepare would write, which must be a number.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/csv_table.h"
#include "base/tool_error.h"
#include "data/covariates.h"
#include "data/groups.h"
#include "data/pattern_table.h"
#include "data/ratings.h"
#include "estimation/start_values.h"
#include "inference/bootstrap.h"
#include "model/likelihood.h"
#include "store/pattern_file.h"

namespace {

void check_tool_error(const std::string& m, const std::string& file) {
  if (m.compare(0, file.size(), file) != 0 && m.compare(0, 2, "--") != 0) std::abort();
  if (m.find('\n') != std::string::npos) std::abort();
}

// The ratings as a model of 2 classes with thresholds per rater, at the
// start prepare writes: its likelihood is finite or minus infinity.
void fit_start(const vornfit::PatternTable& t) {
  if (t.NCAT < 2 || t.NITEM > 12) return;
  const vornfit::Model m{2, vornfit::ThresholdModel::per_rater, false, false};
  const vornfit::RatingModel r = vornfit::with_design(vornfit::cases_of(t), {2, 0, 0, 0});
  const double LL = vornfit::likelihood(r, vornfit::data_start(m, t)).LL;
  if (std::isnan(LL) || LL > 0) std::abort();
}

// Every column of the table as a covariate: the design's values must be
// finite, one row per case with every field given.
void code_covariates(const std::string& bytes) {
  const vornfit::CsvTable t = vornfit::parse_csv("c.csv", bytes);
  vornfit::CovariateCoder coder("c.csv", t.header.fields);
  size_t kept = 0;
  for (const vornfit::CsvRow& row : t.rows) kept += coder.add(row.fields) ? 1 : 0;
  const vornfit::CovariateDesign d = coder.design();
  if (d.rows.size() != kept) std::abort();
  for (const std::vector<double>& r : d.rows) {
    if (r.size() != d.names.size()) std::abort();
    for (double v : r)
      if (!std::isfinite(v)) std::abort();
  }
}

// The table's first column as the cases' groups: each case kept in one of
// 2 to kMostGroups groups.
void code_groups(const std::string& bytes) {
  const vornfit::CsvTable t = vornfit::parse_csv("g.csv", bytes);
  if (t.header.fields.empty()) return;
  vornfit::GroupCoder coder("g.csv", t.header.fields.front());
  size_t kept = 0;
  for (const vornfit::CsvRow& row : t.rows) kept += coder.add(row.fields.front(), 1) ? 1 : 0;
  const vornfit::GroupColumn g = coder.groups();
  if (g.of_case.size() != kept || g.levels.size() < 2 || g.levels.size() > vornfit::kMostGroups) std::abort();
  for (size_t k : g.of_case)
    if (k >= g.levels.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned choice = data[0];
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    switch (choice % 4) {
      case 0:
      case 1: {
        vornfit::RatingOptions o;
        if (choice % 4 == 1) o = {{}, {"lo", "mid", "hi"}, (choice & 4) != 0};
        vornfit::PatternCounter counter;
        const vornfit::Ratings r = vornfit::read_ratings(
            "r.csv", bytes, o, [&](const vornfit::ReadCase& c) { counter.add(c.pattern, c.weight); });
        fit_start(std::move(counter).table(r.NITEM(), r.NCAT()));
        break;
      }
      case 2:
        fit_start(vornfit::read_pattern_file("patterns.csv", bytes, 2 + static_cast<int>(choice >> 2) % 8));
        break;
      case 3:
        if ((choice & 12) == 12) code_groups(bytes);
        else if (choice & 4) code_covariates(bytes);
        else vornfit::read_bootstrap_csv("bootstrap.csv", bytes, {"location_1", "alpha"});
        break;
    }
  } catch (const vornfit::ToolError& e) {
    check_tool_error(e.what(), choice % 4 == 2   ? "patterns.csv"
                               : choice % 4 == 3 ? ((choice & 12) == 12 ? "g.csv" : (choice & 4) ? "c.csv" : "bootstrap.csv")
                                                 : "r.csv");
  }
  return 0;
}
