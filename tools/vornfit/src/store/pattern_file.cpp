/*
 * Converts a pattern table to CSV text and back. Both directions share the frequency header and
 * write a missing rating, 0 in memory, as an empty field; reading checks each field before its row
 * joins the table, and the first bad one throws.
 */
#include "store/pattern_file.h"

#include <algorithm>

#include "base/csv_table.h"
#include "base/tool_error.h"

namespace vornfit {
namespace {

constexpr const char* kFrequency = "frequency";

// A whole number from min to max, or nothing.
long whole_number(const std::string& field, long least, long most) {
  // Only digits pass, so no sign gets through and -1 is free to mean failure. The limit of 12
  // characters, leading zeros included, keeps stol within a 64-bit long.
  if (field.empty() || field.size() > 12 || field.find_first_not_of("0123456789") != std::string::npos) return -1;
  const long v = std::stol(field);
  return v >= least && v <= most ? v : -1;
}

}  // namespace

std::string pattern_file_text(const PatternTable& t, const std::vector<std::string>& raters) {
  std::string s;
  for (const std::string& r : raters) s += csv_field(r) + ",";
  s += std::string(kFrequency) + "\n";
  for (size_t p = 0; p < t.patterns.size(); ++p) {
    // With three raters, the pattern 2, 0, 1 of frequency 5 becomes "2,,1,5".
    for (int v : t.patterns[p]) s += (v == 0 ? std::string() : std::to_string(v)) + ",";
    s += std::to_string(t.freq[p]) + "\n";
  }
  return s;
}

PatternTable read_pattern_file(const std::string& path, const std::string& bytes, int NCAT) {
  const CsvTable c = parse_csv(path, bytes);
  const size_t raters = c.header.fields.size() - 1;
  if (c.header.fields.empty() || c.header.fields.back() != kFrequency)
    throw input_error(path, c.header.line, "", "the last column is not the frequency");
  PatternTable t{static_cast<int>(raters), NCAT, {}, {}};
  for (const CsvRow& row : c.rows) {
    std::vector<int> x;
    for (size_t i = 0; i < raters; ++i) {
      const std::string& f = row.fields[i];
      // Only an empty field gives 0; a written "0" is below the least category and is refused.
      const long v = f.empty() ? 0 : whole_number(f, 1, NCAT);
      if (v < 0) throw input_error(path, row.line, c.header.fields[i], quoted(f) + " is not a category 1 to " + std::to_string(NCAT));
      x.push_back(static_cast<int>(v));
    }
    // Also true when x is empty, so a row under a header of "frequency" alone is refused here.
    if (std::count(x.begin(), x.end(), 0) == static_cast<long>(x.size()))
      throw input_error(path, row.line, "", "a pattern without any rating");
    const long n = whole_number(row.fields[raters], 1, 1L << 40);
    if (n < 0) throw input_error(path, row.line, kFrequency, quoted(row.fields[raters]) + " is not a positive whole number");
    t.patterns.push_back(std::move(x));
    t.freq.push_back(n);
  }
  if (t.patterns.empty()) throw input_error(path, c.header.line, "", "no pattern after the header");
  return t;
}

}  // namespace vornfit
