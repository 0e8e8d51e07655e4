// DIR/cases.csv: the cases in the CSV file's order, written by prepare so that
// export can classify each one: a header "line,RATER,...", then per kept row
// its line in the CSV file and the category number (1..NCAT) of every rater,
// an empty field for a missing rating.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace vornfit {

class FileWriter;

struct CaseRow {
  int line = 0;
  std::vector<int> pattern;  // category of rater i at index i - 1; 0 for a missing rating
};

// The rows of cases.csv gathered as the cases are read, in an anonymous
// temporary file (gone with the process however it ends), so that memory
// does not grow with the cases and a refused file leaves nothing behind.
class CaseRows {
 public:
  // Throws ToolError when no temporary file can be made.
  CaseRows();
  ~CaseRows();
  CaseRows(const CaseRows&) = delete;
  CaseRows& operator=(const CaseRows&) = delete;

  void add(int line, const std::vector<int>& pattern);
  // Writes the file to `out` (not committed): the header of the raters, then
  // the rows in the order they were added.
  void write(FileWriter& out, const std::vector<std::string>& raters);

 private:
  std::FILE* rows_;
  std::string row_;  // the row being written
};

// The cases of DIR; none for a directory prepared before prepare wrote them.
// Throws ToolError, naming the line, for a row that is not NITEM categories
// 1..NCAT.
std::vector<CaseRow> read_cases(const std::string& dir, int NITEM, int NCAT);

}  // namespace vornfit
