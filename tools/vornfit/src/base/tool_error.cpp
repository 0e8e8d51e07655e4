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

}  // namespace

ToolError input_error(const std::string& file, int line, const std::string& column,
                      const std::string& problem) {
  std::string where = file;
  if (line > 0) where.append(":").append(std::to_string(line));
  if (!column.empty()) where.append(": column ").append(column);
  return ToolError(one_line(where.append(": ").append(problem)));
}

}  // namespace vornfit
