// The console as a reader sees it: one string per line, line control applied.
#pragma once

#include <string>
#include <vector>

#include "records/channels.h"

namespace vorn {

// Every line the search writes starts with a blank, a letter or nothing, so
// each one shows as a carriage return and line feed followed by its text.
inline std::vector<std::string> shown_lines(const Console& console) {
  std::vector<std::string> lines;
  const std::string& bytes = console.bytes();
  size_t pos = 0;
  while (pos < bytes.size()) {
    const size_t start = pos + 2;  // past "\r\n"
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(start, end - start));
    pos = end;
  }
  return lines;
}

inline int count_lines(const std::vector<std::string>& lines, const std::string& line) {
  int n = 0;
  for (const auto& l : lines) n += l == line;
  return n;
}

}  // namespace vorn
