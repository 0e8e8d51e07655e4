/*
 * Counts equal rating patterns together and writes the result as the text of vorn's data file.
 * PatternCounter gathers the patterns one by one and gives up its table at the end; data_file then
 * writes that table either as a list of patterns or as one frequency per possible pattern.
 */
#include "data/pattern_table.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "run/engine.h"

namespace vornfit {
namespace {

constexpr int kTableValuesPerLine = 10;

// Position of a pattern in the full table, item 1 most significant.
long table_index(const std::vector<int>& pattern, int NCAT) {
  // The pattern is read as a number in base NCAT with digits from 0: with NCAT 3, (2, 1, 3) gives
  // 1, then 3, then 11.
  long p = 0;
  for (int cat : pattern) p = p * NCAT + (cat - 1);
  return p;
}

std::string pattern_list(const PatternTable& t) {
  std::string s = std::to_string(t.patterns.size()) + "\r\n";
  for (size_t p = 0; p < t.patterns.size(); ++p) {
    for (int cat : t.patterns[p]) s += std::to_string(cat) + " ";
    s += std::to_string(t.freq[p]) + "\r\n";
  }
  return s;
}

// NCAT^NITEM, of any size.
long double possible_patterns(int NITEM, int NCAT) { return std::pow(static_cast<long double>(std::max(NCAT, 0)), NITEM); }

// Compared as a long double, so that a huge power is refused here before full_table casts it to
// long.
bool full_table_fits(const PatternTable& t) { return possible_patterns(t.NITEM, t.NCAT) <= vorn::kEngineCapacities.cells; }

std::string full_table(const PatternTable& t) {
  const long cells = static_cast<long>(possible_patterns(t.NITEM, t.NCAT));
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

size_t PatternCounter::Hash::operator()(const std::vector<int>& pattern) const {
  size_t h = pattern.size();
  for (int cat : pattern) h ^= static_cast<size_t>(cat) + 0x9e3779b97f4a7c15u + (h << 6) + (h >> 2);
  return h;
}

void PatternCounter::add(const std::vector<int>& pattern, long count) {
  if (count <= 0) return;
  auto it = index_.find(pattern);
  // The index holds a position in table_, not a pointer, so it stays right when the vectors grow.
  if (it == index_.end()) {
    it = index_.emplace(pattern, table_.patterns.size()).first;
    table_.patterns.push_back(pattern);
    table_.freq.push_back(0);
  }
  table_.freq[it->second] += count;
}

PatternTable PatternCounter::table(int NITEM, int NCAT) && {
  table_.NITEM = NITEM;
  table_.NCAT = NCAT;
  index_.clear();
  return std::move(table_);
}

bool engine_holds_raters(int NITEM, int NCAT) {
  return NITEM <= vorn::kEngineCapacities.raters && NCAT <= vorn::kEngineCapacities.categories &&
         possible_patterns(NITEM, NCAT) <= std::numeric_limits<int32_t>::max();
}

bool engine_holds(const PatternTable& t) {
  return !t.has_missing() && engine_holds_raters(t.NITEM, t.NCAT) &&
         t.patterns.size() <= static_cast<size_t>(vorn::kEngineCapacities.cells);
}

DataFile data_file(const PatternTable& t) {
  std::string list = pattern_list(t);
  // A missing rating has no cell: with NCAT 3, (2, 0) would come out as 2, the cell of (1, 3).
  if (full_table_fits(t) && !t.has_missing()) {
    std::string table = full_table(t);
    // One pattern of three raters with three categories and frequency 5 takes 12 bytes as a list
    // and 57 as a table, so the list is taken; it also wins a tie.
    if (table.size() < list.size()) return {0, std::move(table)};
  }
  return {1, std::move(list)};
}

DataFile data_file(const PatternTable& t, int32_t KDATA) {
  // A missing rating overrides a KDATA of 0, so callers must use the KDATA returned.
  if (KDATA == 1 || t.has_missing()) return {1, pattern_list(t)};
  return {0, full_table(t)};
}

}  // namespace vornfit
