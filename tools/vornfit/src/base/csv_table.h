// CSV files as rows of text fields: the header row and every other non-empty
// row, each with the line it stands on. Parsed by libcsv (RFC 4180 quoting,
// fields trimmed of surrounding blanks); a UTF-8 byte-order mark at the
// start, as spreadsheets write it, is skipped.
#pragma once

#include <functional>
#include <memory>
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

// The separator that the reader finds itself: the one of comma, semicolon
// and tab that the header row holds most often outside quotes (a comma for a
// tie or none), as spreadsheets write them by locale.
constexpr char kSeparatorFromHeader = '\0';
char header_separator(std::string_view bytes);

// Reads a CSV file from pieces of any size, as they come, and hands over
// the header and then each row in the file's order, so that a large file is
// held only a row at a time. Throws ToolError naming the file and line for
// malformed quoting, a file without a header, or a row whose field count
// differs from the header's, when it reaches them; what the handlers throw
// passes through.
class CsvReader {
 public:
  using RowHandler = std::function<void(const CsvRow&)>;
  CsvReader(std::string file, char separator, RowHandler on_header, RowHandler on_row);
  ~CsvReader();
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  void feed(std::string_view bytes);
  // The end of the file.
  void finish();

 private:
  struct Parser;
  std::unique_ptr<Parser> parser_;
};

// The whole table of CSV bytes held in memory.
CsvTable parse_csv(const std::string& file, std::string_view bytes, char separator = ',');

// The names of a list written as one CSV row ("A,\"B, senior\",C"), as the
// options that name columns and levels take them; `option` names it in errors.
std::vector<std::string> csv_list(const std::string& option, const std::string& text);

// A CSV field: quoted, with doubled quotes, when it holds a comma, a quote
// or a line end.
std::string csv_field(const std::string& text);

}  // namespace vornfit
