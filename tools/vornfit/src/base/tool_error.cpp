#include "base/tool_error.h"

#include <cstdio>

namespace vornfit {
namespace {

// The message on one line: a control character that a field or a column
// name of the file brought in is shown as an escape (\n, \t, \x01).
std::string one_line(const std::string& message) {
  std::string s;
  for (unsigned char c : message) {
    if (c >= 0x20 && c != 0x7f) {
      s += static_cast<char>(c);
    } else if (c == '\n') {
      s += "\\n";
    } else if (c == '\t') {
      s += "\\t";
    } else if (c == '\r') {
      s += "\\r";
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      s += hex;
    }
  }
  return s;
}

// Where a text of more than `most` bytes is cut: back to the start of a
// UTF-8 character.
size_t cut_at(const std::string& text, size_t most) {
  size_t end = most;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return end;
}

std::string length(const std::string& text) { return " (" + std::to_string(text.size()) + " bytes)"; }

std::string cut(const std::string& text, size_t most) {
  return text.size() <= most ? text : text.substr(0, cut_at(text, most)) + "..." + length(text);
}

}  // namespace

std::string quoted(const std::string& text) {
  if (text.size() <= kMostQuoted) return "\"" + text + "\"";
  return "\"" + text.substr(0, cut_at(text, kMostQuoted)) + "...\"" + length(text);
}

std::string listed(const std::vector<std::string>& names) {
  std::string s;
  for (size_t k = 0; k < names.size() && k < kMostListed; ++k) s += (k ? "," : "") + cut(names[k], kMostQuoted);
  if (names.size() > kMostListed) s += ", and " + std::to_string(names.size() - kMostListed) + " more";
  return s;
}

ToolError input_error(const std::string& file, int line, const std::string& column,
                      const std::string& problem) {
  std::string where = file;
  if (line > 0) where.append(":").append(std::to_string(line));
  if (!column.empty()) where.append(": column ").append(cut(column, kMostQuoted));
  return ToolError(one_line(where.append(": ").append(problem)));
}

}  // namespace vornfit
