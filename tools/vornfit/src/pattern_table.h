// The distinct rating patterns of the cases with their frequencies, in the
// order in which they first occur, and the data file "DATA" made from them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ratings.h"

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

// Throws ToolError at the line of the first case beyond the program's 1000
// cells when the full table would not hold the patterns either.
PatternTable tabulate(const Ratings& r);

// The data file: the full table of all NCAT^NITEM frequencies (KDATA = 0)
// when it fits the program's 1000 cells, no rating is missing and it is the
// shorter file, else the list of the distinct patterns (KDATA = 1), where a
// missing rating is a 0 that vorn refuses. Lines end with CR LF, as the
// program's own files do.
struct DataFile {
  int32_t KDATA = 1;
  std::string bytes;
};
DataFile data_file(const PatternTable& t);
// The data file in the given form: the full table (KDATA = 0) or the list.
// REQUIRES: for the full table, NCAT^NITEM within the program's cells.
DataFile data_file(const PatternTable& t, int32_t KDATA);

}  // namespace vornfit
