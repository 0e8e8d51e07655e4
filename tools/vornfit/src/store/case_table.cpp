/*
 * Keeps the cases on disk in both directions. CaseRows formats each row as it is added, and write
 * puts the header in front once the raters' names are given; read_cases parses the file in pieces
 * and hands on one row at a time. Both sides rely on the same column order: line, identifier,
 * weight, ratings, where the middle two may be absent.
 */
#include "store/case_table.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <limits>

#include "base/csv_table.h"
#include "base/files.h"
#include "base/tool_error.h"
#include "store/directory_files.h"

namespace vornfit {
namespace {

// Twelve characters hold any 32-bit int, the longest being the eleven of -2147483648. to_chars
// adds no terminator, so its end pointer sets the length.
void append_number(std::string& s, int v) {
  char digits[12];
  s.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
}

}  // namespace

CaseRows::CaseRows(CaseColumns columns) : columns_(std::move(columns)), rows_(std::tmpfile()) {
  // When the constructor throws, the destructor does not run, so fclose is not given a null
  // pointer.
  if (rows_ == nullptr) throw ToolError(std::string("cases.csv: cannot make a temporary file: ") + std::strerror(errno));
}

CaseRows::~CaseRows() { std::fclose(rows_); }

void CaseRows::add(int line, const std::vector<int>& pattern, long weight, const std::string& id) {
  row_.clear();
  append_number(row_, line);
  if (!columns_.id.empty()) (row_ += ',') += csv_field(id);
  if (!columns_.weights.empty()) (row_ += ',') += std::to_string(weight);
  for (int j : pattern) {
    row_ += ',';
    if (j > 0) append_number(row_, j);
  }
  row_ += '\n';
  if (std::fwrite(row_.data(), 1, row_.size(), rows_) != row_.size())
    throw ToolError(std::string("cases.csv: cannot write a temporary file: ") + std::strerror(errno));
}

void CaseRows::write(FileWriter& out, const std::vector<std::string>& raters) {
  std::string header = "line";
  for (const std::string& name : {columns_.id, columns_.weights})
    if (!name.empty()) (header += ',') += csv_field(name);
  for (const std::string& rater : raters) (header += ',') += csv_field(rater);
  out.write(header + "\n");
  // A stream that was written must be repositioned before it is read; this also starts the copy at
  // the first row.
  std::rewind(rows_);
  std::vector<char> piece(size_t{1} << 20);
  for (size_t n; (n = std::fread(piece.data(), 1, piece.size(), rows_)) > 0;) out.write({piece.data(), n});
  if (std::ferror(rows_)) throw ToolError(std::string("cases.csv: cannot read back its temporary file: ") + std::strerror(errno));
}

bool read_cases(const std::string& dir, int NITEM, int NCAT, const CaseColumns& columns,
                const std::function<void(const CaseRow&)>& each) {
  const std::string path = path_in(dir, kCaseFile);
  if (!std::filesystem::exists(path)) return false;
  // Column 0 is the line, so 0 can stand for an absent column. With both optional columns the
  // three values are 1, 2 and 3; with weights alone 0, 1 and 2; with neither 0, 0 and 1.
  const size_t id = columns.id.empty() ? 0 : 1;                 // the identifier's column, if any
  const size_t weight = columns.weights.empty() ? 0 : 1 + id;   // the frequency's
  const size_t first = 1 + id + (weight > 0 ? 1 : 0);           // the first rater's
  std::vector<std::string> names;
  // One object serves for all rows, so `each` must copy what it wants to keep. Without their
  // columns, id and weight keep their defaults.
  CaseRow c;
  const auto header = [&](const CsvRow& h) {
    if (h.fields.size() != static_cast<size_t>(NITEM) + first)
      throw input_error(path, h.line, "", "not the cases of this design of " + std::to_string(NITEM) + " raters");
    names = h.fields;
  };
  const auto row = [&](const CsvRow& r) {
    c.pattern.clear();
    for (size_t k = 0; k < r.fields.size(); ++k) {
      const std::string& f = r.fields[k];
      if (id > 0 && k == id) {
        c.id = f;
        continue;
      }
      long v = 0;
      const auto [end, error] = std::from_chars(f.data(), f.data() + f.size(), v);
      const bool rating = k >= first;
      const bool missing = rating && f.empty();
      // The end test refuses a number with something after it, such as "3x". A rating must be 1 to
      // NCAT, while a line or weight may be 0. An empty rating passes with v still 0, the mark of
      // a missing one.
      if (!missing && (error != std::errc() || end != f.data() + f.size() || v < (rating ? 1 : 0) ||
                       (rating && v > NCAT) || (k == 0 && v > std::numeric_limits<int>::max())))
        throw input_error(path, r.line, names[k],
                          quoted(f) + " is not " + (rating ? "a category" : k == 0 ? "a line number" : "a frequency"));
      // The line is tested first: without a weight column weight is 0 too, and would otherwise
      // match it.
      if (k == 0) c.line = static_cast<int>(v);
      else if (k == weight) c.weight = v;
      else c.pattern.push_back(static_cast<int>(v));
    }
    each(c);
  };
  CsvReader reader(path, ',', header, row);
  read_file_in_pieces(path, [&](std::string_view piece) { reader.feed(piece); });
  reader.finish();
  return true;
}

}  // namespace vornfit
