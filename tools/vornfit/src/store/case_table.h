// DIR/cases.csv: the cases in the CSV file's order, written by prepare so that
// export can classify each one: a header "line[,ID][,WEIGHTS],RATER,...", then
// per kept row its line in the CSV file, its identifier (with --id), the
// cases it stands for (with --weights) and the category number (1..NCAT) of
// every rater, an empty field for a missing rating. Which of the optional
// columns it has, labels.json says.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace vornfit {

class FileWriter;

struct CaseRow {
  int line = 0;
  std::vector<int> pattern;  // category of rater i at index i - 1; 0 for a missing rating
  std::string id;            // empty without an identifier column
  long weight = 1;           // the cases the row stands for
};

// The names of the optional columns, empty for one the file does not have.
struct CaseColumns {
  std::string id, weights;
};

// The rows of cases.csv gathered as the cases are read, in an anonymous
// temporary file (gone with the process however it ends), so that memory
// does not grow with the cases and a refused file leaves nothing behind.
class CaseRows {
 public:
  // Throws ToolError when no temporary file can be made.
  explicit CaseRows(CaseColumns columns = {});
  ~CaseRows();
  CaseRows(const CaseRows&) = delete;
  CaseRows& operator=(const CaseRows&) = delete;

  void add(int line, const std::vector<int>& pattern, long weight = 1, const std::string& id = "");
  // Writes the file to `out` (not committed): the header of the raters, then
  // the rows in the order they were added.
  void write(FileWriter& out, const std::vector<std::string>& raters);

 private:
  CaseColumns columns_;
  std::FILE* rows_;
  std::string row_;  // the row being written
};

// Hands every case of DIR to `each` in the file's order, a row at a time, so
// that memory does not grow with the cases; returns false, handing none, for
// a directory prepared before prepare wrote them. Throws ToolError, naming
// the line, for a row that is not NITEM categories 1..NCAT after the given
// optional columns, when it reaches it.
bool read_cases(const std::string& dir, int NITEM, int NCAT, const CaseColumns& columns,
                const std::function<void(const CaseRow&)>& each);

}  // namespace vornfit
