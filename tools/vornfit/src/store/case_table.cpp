#include "store/case_table.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include "base/csv_table.h"
#include "base/files.h"
#include "base/tool_error.h"
#include "store/directory_files.h"

namespace vornfit {
namespace {

void append_number(std::string& s, int v) {
  char digits[12];
  s.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
}

}  // namespace

CaseRows::CaseRows() : rows_(std::tmpfile()) {
  if (rows_ == nullptr) throw ToolError(std::string("cases.csv: cannot make a temporary file: ") + std::strerror(errno));
}

CaseRows::~CaseRows() { std::fclose(rows_); }

void CaseRows::add(int line, const std::vector<int>& pattern) {
  row_.clear();
  append_number(row_, line);
  for (int j : pattern) {
    row_ += ',';
    if (j > 0) append_number(row_, j);
  }
  row_ += '\n';
  if (std::fwrite(row_.data(), 1, row_.size(), rows_) != row_.size())
    throw ToolError(std::string("cases.csv: cannot write a temporary file: ") + std::strerror(errno));
}

void CaseRows::write(const std::string& path, const std::vector<std::string>& raters) {
  FileWriter out(path);
  std::string header = "line";
  for (const std::string& rater : raters) (header += ',') += csv_field(rater);
  out.write(header + "\n");
  std::rewind(rows_);
  std::vector<char> piece(size_t{1} << 20);
  for (size_t n; (n = std::fread(piece.data(), 1, piece.size(), rows_)) > 0;) out.write({piece.data(), n});
  if (std::ferror(rows_)) throw ToolError(path + ": cannot read back its temporary file: " + std::strerror(errno));
  out.commit();
}

std::vector<CaseRow> read_cases(const std::string& dir, int NITEM, int NCAT) {
  const std::string path = path_in(dir, kCaseFile);
  const std::optional<std::string> bytes = read_file_if_present(path);
  if (!bytes) return {};
  const CsvTable t = parse_csv(path, *bytes);
  if (t.header.fields.size() != static_cast<size_t>(NITEM) + 1)
    throw input_error(path, t.header.line, "", "not the cases of this design of " + std::to_string(NITEM) + " raters");
  std::vector<CaseRow> cases;
  for (const CsvRow& row : t.rows) {
    CaseRow c;
    for (size_t k = 0; k < row.fields.size(); ++k) {
      const std::string& f = row.fields[k];
      int v = 0;
      const auto [end, error] = std::from_chars(f.data(), f.data() + f.size(), v);
      const bool missing = k > 0 && f.empty();
      if (!missing && (error != std::errc() || end != f.data() + f.size() || v < (k > 0 ? 1 : 0) || (k > 0 && v > NCAT)))
        throw input_error(path, row.line, t.header.fields[k], quoted(f) + " is not " + (k > 0 ? "a category" : "a line number"));
      if (k == 0) c.line = v;
      else c.pattern.push_back(v);
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

}  // namespace vornfit
