#include "base/csv_table.h"

#include <csv.h>

#include <algorithm>

#include "base/tool_error.h"

namespace vornfit {
namespace {

std::string_view without_bom(std::string_view bytes) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (bytes.substr(0, kBom.size()) == kBom) bytes.remove_prefix(kBom.size());
  return bytes;
}

struct HeaderScan {
  std::string unquoted;  // the header's characters outside quotes
  bool ended = false;    // the header's line end is among the bytes
};

HeaderScan scan_header(std::string_view bytes) {
  HeaderScan s;
  bool quoted = false;
  for (char c : without_bom(bytes)) {
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && (c == '\n' || c == '\r')) {
      s.ended = true;
      break;
    } else if (!quoted) {
      s.unquoted += c;
    }
  }
  return s;
}

}  // namespace

// libcsv reports fields and row ends through callbacks from C, which must
// not throw: the rows it ends are kept, and handed over once it returns.
struct CsvReader::Parser {
  std::string file;
  char separator;
  RowHandler on_header, on_row;
  csv_parser csv{};
  bool started = false;      // the separator is known and libcsv set up
  std::string header_bytes;  // held until the header's line end decides the separator
  int line = 0;              // the line being fed
  bool at_line_start = true;
  CsvRow current;
  // Rows ended in the bytes last fed, the first `ended_count`; the rows
  // handed over keep their storage for the next ones.
  std::vector<CsvRow> ended;
  size_t ended_count = 0;
  bool header_seen = false;
  std::vector<std::string> header_names;
  size_t width = 0;  // the header's field count
  bool in_quotes = false;  // of a file separated by spaces: the line so far ends inside quotes
  bool blank = false;      // and after a blank, which a field on the line turns into a separator
  bool line_has_field = false;
  std::string spaced;      // the bytes being fed, their runs of blanks made one space

  Parser(std::string f, char s, RowHandler h, RowHandler r)
      : file(std::move(f)), separator(s), on_header(std::move(h)), on_row(std::move(r)) {}
  ~Parser() {
    if (started) csv_free(&csv);
  }

  static void on_field(void* text, size_t size, void* data) {
    auto* p = static_cast<Parser*>(data);
    p->current.fields.emplace_back(text ? static_cast<const char*>(text) : "", text ? size : 0);
    p->current.line = p->line;
  }

  static void on_row_end(int, void* data) {
    auto* p = static_cast<Parser*>(data);
    if (p->ended_count == p->ended.size()) p->ended.emplace_back();
    std::swap(p->ended[p->ended_count++], p->current);
    p->current.fields.clear();
  }

  void start() {
    if (separator == kSeparatorFromHeader) separator = header_separator(header_bytes);
    if (csv_init(&csv, CSV_STRICT | CSV_STRICT_FINI) != 0) throw ToolError(file + ": cannot start the CSV reader");
    started = true;
    csv_set_delim(&csv, static_cast<unsigned char>(separator));
    parse(without_bom(header_bytes));
    header_bytes = std::string();
  }

  // Fed a line at a time, so that every field is known by the line on which
  // it ends.
  void parse(std::string_view bytes) {
    while (!bytes.empty()) {
      size_t end = bytes.find('\n');
      end = end == std::string_view::npos ? bytes.size() : end + 1;
      if (at_line_start) ++line;
      const std::string_view piece = separator == ' ' ? one_space(bytes.substr(0, end)) : bytes.substr(0, end);
      if (csv_parse(&csv, piece.data(), piece.size(), on_field, on_row_end, this) != piece.size()) {
        // libcsv's strict reading stops at a quote that cannot be where it is.
        if (csv_error(&csv) != CSV_EPARSE) throw input_error(file, line, "", csv_strerror(csv_error(&csv)));
        throw input_error(file, line, failing_column(),
                          "a stray quote: a field that holds a quote must be quoted whole, the quote doubled "
                          "(\"say \"\"no\"\"\")");
      }
      at_line_start = bytes[end - 1] == '\n';
      hand_over();
      bytes.remove_prefix(end);
    }
  }

  // Columns aligned by spaces: a run of blanks outside quotes separates two
  // fields, and blanks at the start or end of a line none.
  std::string_view one_space(std::string_view bytes) {
    spaced.clear();
    for (char c : bytes) {
      if (!in_quotes && (c == ' ' || c == '\t')) {
        blank = true;
        continue;
      }
      const bool line_end = !in_quotes && (c == '\r' || c == '\n');
      if (blank && !line_end && line_has_field) spaced += ' ';
      if (c == '"') in_quotes = !in_quotes;
      blank = false;
      line_has_field = !line_end;
      spaced += c;
    }
    return spaced;
  }

  // The column of the field being read: its header name, or its number in
  // the header itself.
  std::string failing_column() const {
    const size_t k = current.fields.size();
    if (header_seen && ended_count == 0 && k < header_names.size()) return header_names[k];
    return std::to_string(k + 1);
  }

  void hand_over() {
    for (size_t k = 0; k < ended_count; ++k) {
      const CsvRow& row = ended[k];
      if (!header_seen) {
        header_seen = true;
        header_names = row.fields;
        width = row.fields.size();
        on_header(row);
      } else if (row.fields.size() != width) {
        throw input_error(file, row.line, "",
                          "the row has " + std::to_string(row.fields.size()) + " fields, the header " +
                              std::to_string(width));
      } else {
        on_row(row);
      }
    }
    ended_count = 0;
  }
};

char header_separator(std::string_view bytes) {
  constexpr std::string_view kCandidates = ",;\t";
  const std::string header = scan_header(bytes).unquoted;
  size_t counts[3];
  for (size_t k = 0; k < 3; ++k) counts[k] = static_cast<size_t>(std::count(header.begin(), header.end(), kCandidates[k]));
  return kCandidates[static_cast<size_t>(std::max_element(counts, counts + 3) - counts)];
}

CsvReader::CsvReader(std::string file, char separator, RowHandler on_header, RowHandler on_row)
    : parser_(std::make_unique<Parser>(std::move(file), separator, std::move(on_header), std::move(on_row))) {}

CsvReader::~CsvReader() = default;

void CsvReader::feed(std::string_view bytes) {
  Parser& p = *parser_;
  if (p.started) return p.parse(bytes);
  p.header_bytes.append(bytes);
  if (scan_header(p.header_bytes).ended) p.start();
}

void CsvReader::finish() {
  Parser& p = *parser_;
  if (!p.started) p.start();
  if (csv_fini(&p.csv, Parser::on_field, Parser::on_row_end, &p) != 0)
    throw input_error(p.file, p.line, p.failing_column(),
                      "a quoted field is not closed at the end of the file (an unbalanced quote)");
  p.hand_over();
  if (!p.header_seen) throw input_error(p.file, 0, "", "the file is empty; it needs a header row of column names");
}

CsvTable parse_csv(const std::string& file, std::string_view bytes, char separator) {
  CsvTable t{file, {}, {}};
  CsvReader reader(
      file, separator, [&](const CsvRow& header) { t.header = header; },
      [&](const CsvRow& row) { t.rows.push_back(row); });
  reader.feed(bytes);
  reader.finish();
  return t;
}

std::vector<std::string> csv_list(const std::string& option, const std::string& text) {
  return parse_csv(option, text).header.fields;
}

std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string q = "\"";
  for (char c : text) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

}  // namespace vornfit
