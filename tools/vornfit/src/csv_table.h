// A CSV file as a table of text fields: the header row and every other
// non-empty row, each with the line it stands on. Parsed by libcsv (RFC 4180
// quoting, fields trimmed of surrounding blanks); a UTF-8 byte-order mark at
// the start, as spreadsheets write it, is skipped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vornfit {

struct CsvRow {
  int line = 0;  // line of the file on which the row's last field ends
  std::vector<std::string> fields;
};

struct CsvTable {
  std::string file;  // name used in error messages
  CsvRow header;
  std::vector<CsvRow> rows;
};

// Throws ToolError naming the file and line for malformed quoting, a file
// without a header, or a row whose field count differs from the header's.
CsvTable parse_csv(const std::string& file, std::string_view bytes);

}  // namespace vornfit
