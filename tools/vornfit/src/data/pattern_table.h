// The distinct rating patterns of the cases with their frequencies, in the
// order in which they first occur, and the data file "DATA" made from them.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace vornfit {

struct PatternTable {
  int NITEM = 0;
  int NCAT = 0;
  std::vector<std::vector<int>> patterns;  // categories 1..NCAT of raters 1..NITEM, 0 when missing
  std::vector<long> freq;                  // cases with that pattern

  long cases() const;
  bool has_missing() const;  // some pattern has a 0, a missing rating
  // Cases of rater i (0-based) in category j (1-based), over all patterns.
  long count(int i, int j) const;
};

// Counts the cases' patterns as they come, however many are distinct.
class PatternCounter {
 public:
  // `count` cases of the pattern; a pattern of no case is not counted.
  void add(const std::vector<int>& pattern, long count = 1);
  // The patterns counted, in the order in which they first occurred.
  PatternTable table(int NITEM, int NCAT) &&;

 private:
  struct Hash {
    size_t operator()(const std::vector<int>& pattern) const;
  };
  PatternTable table_;
  std::unordered_map<std::vector<int>, size_t, Hash> index_;  // of each pattern in table_
};

// Whether the engine's tables hold NITEM raters of NCAT categories (30 and
// 9), with NCAT^NITEM countable in 32 bits, as its degrees of freedom are.
bool engine_holds_raters(int NITEM, int NCAT);

// Whether vorn's data file and the engine's tables hold the data: no rating
// is missing, and the raters, categories, possible patterns and distinct
// patterns are within the engine's capacities (30, 9, 2147483647, 1000
// cells). Data beyond them go to vornfit's own pattern file.
bool engine_holds(const PatternTable& t);

// The data file: the full table of all NCAT^NITEM frequencies (KDATA = 0)
// when it fits the program's 1000 cells, no rating is missing and it is the
// shorter file, else the list of the distinct patterns (KDATA = 1), where a
// missing rating is a 0 that vorn refuses. Lines end with CR LF, as the
// program's own files do. NCAT^NITEM may be of any size.
struct DataFile {
  int32_t KDATA = 1;
  std::string bytes;
};
DataFile data_file(const PatternTable& t);
// The data file in the given form: the full table (KDATA = 0) or the list.
// REQUIRES: for the full table, NCAT^NITEM within the program's cells.
DataFile data_file(const PatternTable& t, int32_t KDATA);

}  // namespace vornfit
