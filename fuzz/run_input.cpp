#include "run_input.h"

#include <string>
#include <vector>

namespace fuzz {
namespace {

struct Line {
  size_t begin, end;  // the line's bytes, without its end
};

// Lines as the reader cuts them: a carriage return, a carriage return and
// line feed, or a line feed ends a line.
std::vector<Line> lines_of(const std::string& s) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < s.size()) {
    size_t end = s.find_first_of("\r\n", pos);
    if (end == std::string::npos) {
      lines.push_back({pos, s.size()});
      break;
    }
    lines.push_back({pos, end});
    pos = end + (s[end] == '\r' && end + 1 < s.size() && s[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A sign and one or two digits ending at a separator, or a first value that
// holds no digit at all (an error or an empty value): safe to leave alone.
bool plainly_small(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && is_blank(line[i])) ++i;
  size_t end = i;
  while (end < line.size() && !is_blank(line[end]) && line[end] != ',' && line[end] != '/') ++end;
  std::string_view value = line.substr(i, end - i);
  bool any_digit = false;
  for (char c : value) any_digit = any_digit || is_digit(c);
  if (!any_digit) return true;
  size_t k = 0;
  if (k < value.size() && (value[k] == '+' || value[k] == '-')) ++k;
  const size_t digits = value.size() - k;
  if (digits < 1 || digits > 2) return false;
  for (; k < value.size(); ++k)
    if (!is_digit(value[k])) return false;
  return true;
}

}  // namespace

RunFiles split_run_input(std::string_view bytes) {
  RunFiles f;
  std::string* part[] = {&f.input, &f.data, &f.start};
  for (std::string* p : part) {
    const size_t at = bytes.find(kSeparator);
    if (p == &f.start || at == std::string_view::npos) {
      *p = std::string(bytes);
      break;
    }
    *p = std::string(bytes.substr(0, at));
    bytes.remove_prefix(at + kSeparator.size());
  }
  return f;
}

int evaluation_cap(const std::string& data) { return data.size() <= 1024 ? 150 : 50; }

std::string with_capped_limit(const std::string& input, int cap) {
  const std::vector<Line> lines = lines_of(input);
  for (size_t k = 1; k < lines.size(); ++k) {
    std::string_view line(input.data() + lines[k].begin, lines[k].end - lines[k].begin);
    bool blank = true;
    for (char c : line) blank = blank && is_blank(c);
    if (blank) continue;
    if (plainly_small(line)) return input;
    return input.substr(0, lines[k].begin) + std::to_string(cap) + input.substr(lines[k].end);
  }
  return input;
}

}  // namespace fuzz
