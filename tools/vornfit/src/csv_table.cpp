/*
 * Turns CSV text into rows through libcsv's callbacks and checks that they form a rectangle under
 * a header. The text is fed line by line to one parser, and the callbacks gather fields into a
 * current row that moves to the list when the row ends. The separator is settled before parsing,
 * from the header if the caller asks for that.
 */
#include "csv_table.h"

#include <csv.h>

#include <algorithm>
#include <memory>

#include "tool_error.h"

namespace vornfit {
namespace {

// Collects the rows that libcsv reports; `line` is the line being fed.
struct Collector {
  std::vector<CsvRow> rows;
  CsvRow current;
  int line = 0;
};

void on_field(void* text, size_t size, void* data) {
  auto* c = static_cast<Collector*>(data);
  c->current.fields.emplace_back(text ? static_cast<const char*>(text) : "", text ? size : 0);
  c->current.line = c->line;
}

void on_row(int, void* data) {
  auto* c = static_cast<Collector*>(data);
  c->rows.push_back(std::move(c->current));
  // A moved-from row has no guaranteed contents, so the next one begins from a fresh object.
  c->current = CsvRow{};
}

// csv_free releases the parser's inner buffer but not the struct, which came from new and needs
// its own delete.
struct ParserFree {
  void operator()(csv_parser* p) const {
    csv_free(p);
    delete p;
  }
};

// Left in place, the mark would become part of the first column's name.
std::string_view without_bom(std::string_view bytes) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (bytes.substr(0, kBom.size()) == kBom) bytes.remove_prefix(kBom.size());
  return bytes;
}

// Feeds the parser one line at a time, so that every field is known by the
// line on which it ends.
std::vector<CsvRow> parse_rows(const std::string& file, std::string_view bytes, char separator) {
  std::unique_ptr<csv_parser, ParserFree> parser(new csv_parser);
  // The strict flag makes malformed quoting an error, and the second one does the same for a quote
  // still open when csv_fini is called.
  if (csv_init(parser.get(), CSV_STRICT | CSV_STRICT_FINI) != 0) throw ToolError(file + ": cannot start the CSV reader");
  csv_set_delim(parser.get(), static_cast<unsigned char>(separator));
  Collector c;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    end = end == std::string_view::npos ? bytes.size() : end + 1;
    ++c.line;
    const size_t n = end - pos;
    // csv_parse returns the number of bytes it took; fewer than it was given means that it stopped
    // at an error.
    if (csv_parse(parser.get(), bytes.data() + pos, n, on_field, on_row, &c) != n)
      throw input_error(file, c.line, "", csv_strerror(csv_error(parser.get())));
    pos = end;
  }
  // Also delivers a last row that has no newline after it, so it must run before the rows are
  // returned.
  if (csv_fini(parser.get(), on_field, on_row, &c) != 0)
    throw input_error(file, c.line, "", "a quoted field is not closed at the end of the file");
  return std::move(c.rows);
}

}  // namespace

// Counts the candidates outside quotes up to the first line end: "a,b";c;d has two semicolons and
// no comma that counts. max_element returns the first of equals, so a tie, or a header with a
// single column, gives the comma.
char header_separator(std::string_view bytes) {
  constexpr std::string_view kCandidates = ",;\t";
  size_t counts[3] = {0, 0, 0};
  bool quoted = false;
  for (char c : without_bom(bytes)) {
    if (c == '"') quoted = !quoted;
    if (!quoted && (c == '\n' || c == '\r')) break;
    const size_t k = kCandidates.find(c);
    if (!quoted && k != std::string_view::npos) ++counts[k];
  }
  const size_t most = static_cast<size_t>(std::max_element(counts, counts + 3) - counts);
  return kCandidates[most];
}

CsvTable parse_csv(const std::string& file, std::string_view bytes, char separator) {
  if (separator == kSeparatorFromHeader) separator = header_separator(bytes);
  std::vector<CsvRow> rows = parse_rows(file, without_bom(bytes), separator);
  if (rows.empty()) throw input_error(file, 0, "", "the file is empty; it needs a header row of column names");
  CsvTable table{file, std::move(rows.front()), {}};
  rows.erase(rows.begin());
  const size_t width = table.header.fields.size();
  // Equal widths let later code index any row by the header's column positions.
  for (const CsvRow& row : rows) {
    if (row.fields.size() != width)
      throw input_error(file, row.line, "",
                        "the row has " + std::to_string(row.fields.size()) + " fields, the header " +
                            std::to_string(width));
  }
  table.rows = std::move(rows);
  return table;
}

// Reads the option's text as a header row, so a name that contains the separator can be quoted.
// The option stands in for the file name in errors, and an empty text is refused.
std::vector<std::string> csv_list(const std::string& option, const std::string& text) {
  return parse_csv(option, text).header.fields;
}

}  // namespace vornfit
