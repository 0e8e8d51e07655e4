/*
 * Counts equal rating patterns and writes them as the engine's data file. tabulate builds the
 * table from the cases, and both forms of data_file turn it into bytes: the list of patterns, or
 * the full table with a frequency for every possible cell. The full table is reached only by
 * patterns without a missing rating, since a cell's position is computed from categories that
 * start at 1.
 */
#include "pattern_table.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

#include "run/data_file.h"
#include "state/run_state.h"
#include "tool_error.h"

namespace vornfit {
namespace {

constexpr int kTableValuesPerLine = 10;

// Position of a pattern in the full table, item 1 most significant.
long table_index(const std::vector<int>& pattern, int NCAT) {
  long p = 0;
  for (int cat : pattern) p = p * NCAT + (cat - 1);
  return p;
}

// Whether the engine's full table of NCAT^NITEM cells holds the design, the
// power taken in floating point, as it may pass every integer's range.
bool full_table_fits(const PatternTable& t) {
  return std::pow(static_cast<double>(t.NCAT), t.NITEM) <= vorn::MAXCELL;
}

std::string pattern_list(const PatternTable& t) {
  std::string s = std::to_string(t.patterns.size()) + "\r\n";
  for (size_t p = 0; p < t.patterns.size(); ++p) {
    for (int cat : t.patterns[p]) s += std::to_string(cat) + " ";
    s += std::to_string(t.freq[p]) + "\r\n";
  }
  return s;
}

// Cells whose pattern never occurs stay 0 and are written too, as a value's place in the file is
// all that tells its pattern.
std::string full_table(const PatternTable& t, long cells) {
  std::vector<long> freq(static_cast<size_t>(cells), 0);
  for (size_t p = 0; p < t.patterns.size(); ++p) freq[static_cast<size_t>(table_index(t.patterns[p], t.NCAT))] += t.freq[p];
  std::string s;
  for (long k = 0; k < cells; ++k) {
    s += std::to_string(freq[static_cast<size_t>(k)]);
    s += (k + 1) % kTableValuesPerLine == 0 || k + 1 == cells ? "\r\n" : " ";
  }
  return s;
}

}  // namespace

bool PatternTable::has_missing() const {
  for (const std::vector<int>& x : patterns)
    if (std::find(x.begin(), x.end(), 0) != x.end()) return true;
  return false;
}

long PatternTable::cases() const { return std::accumulate(freq.begin(), freq.end(), 0L); }

long PatternTable::count(int i, int j) const {
  long n = 0;
  for (size_t p = 0; p < patterns.size(); ++p)
    if (patterns[p][static_cast<size_t>(i)] == j) n += freq[p];
  return n;
}

PatternTable tabulate(const Ratings& r) {
  PatternTable t{r.NITEM(), r.NCAT(), {}, {}};
  const bool table_fits = full_table_fits(t);
  // Maps each pattern to its position in t.patterns, which keeps the order of first occurrence
  // that the map itself would lose.
  std::map<std::vector<int>, size_t> index;
  for (size_t n = 0; n < r.cases.size(); ++n) {
    auto [it, added] = index.emplace(r.cases[n], t.patterns.size());
    if (added) {
      // Tested only when a new pattern would be added, so repeats of known patterns pass even at
      // the limit.
      if (!table_fits && t.patterns.size() == static_cast<size_t>(vorn::MAXCELL))
        throw input_error(r.file, r.lines[n], "",
                          "more than " + std::to_string(vorn::MAXCELL) +
                              " distinct rating patterns, the program's limit of cells");
      t.patterns.push_back(r.cases[n]);
      t.freq.push_back(0);
    }
    ++t.freq[it->second];
  }
  return t;
}

DataFile data_file(const PatternTable& t) {
  std::string list = pattern_list(t);
  if (full_table_fits(t) && !t.has_missing()) {
    std::string table = full_table(t, vorn::truncated_power(t.NCAT, t.NITEM));
    // At equal size the list is kept.
    if (table.size() < list.size()) return {0, std::move(table)};
  }
  return {1, std::move(list)};
}

DataFile data_file(const PatternTable& t, int32_t KDATA) {
  // Missing ratings force the list even when KDATA asks for the full table, so the KDATA returned
  // may differ from the one given.
  if (KDATA == 1 || t.has_missing()) return {1, pattern_list(t)};
  return {0, full_table(t, vorn::truncated_power(t.NCAT, t.NITEM))};
}

}  // namespace vornfit
