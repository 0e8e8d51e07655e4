/*
 * Builds the text of error messages so that input of any length or content gives a short, single
 * line. One decoder, utf8_length, decides what counts as a character, both for the validity test
 * and for the escaping. Long texts are cut at a character's start and followed by their full
 * length, and input_error joins place and problem before escaping the whole.
 */
#include "base/tool_error.h"

#include <cstdio>

namespace vornfit {
namespace {

// The length of the UTF-8 sequence at `at`, or 0 when there is none.
size_t utf8_length(std::string_view s, size_t at) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(at);
  if (c < 0x80) return 1;
  size_t n = 0;
  unsigned min = 0, code = 0;
  if ((c & 0xe0) == 0xc0) n = 2, min = 0x80, code = c & 0x1f;
  else if ((c & 0xf0) == 0xe0) n = 3, min = 0x800, code = c & 0x0f;
  else if ((c & 0xf8) == 0xf0) n = 4, min = 0x10000, code = c & 0x07;
  else return 0;
  if (at + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(at + k) & 0xc0) != 0x80) return 0;
    // Each continuation byte adds six bits: C3 A9 starts with 3 and gives 0xE9.
    code = (code << 6) | (byte(at + k) & 0x3f);
  }
  // The minimum rejects overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes must
  // reach.
  if (code < min || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
  return n;
}

// Where a text of more than `most` bytes is cut: back to the start of a
// UTF-8 character.
size_t cut_at(const std::string& text, size_t most) {
  // Callers cut only texts longer than `most`, so text[end] exists. A continuation byte there
  // means that the cut would split a character.
  size_t end = most;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return end;
}

std::string length(const std::string& text) { return " (" + std::to_string(text.size()) + " bytes)"; }

std::string cut(const std::string& text, size_t most) {
  return text.size() <= most ? text : text.substr(0, cut_at(text, most)) + "..." + length(text);
}

}  // namespace

bool valid_utf8(std::string_view bytes) {
  for (size_t at = 0; at < bytes.size();) {
    const size_t n = utf8_length(bytes, at);
    if (n == 0) return false;
    at += n;
  }
  return true;
}

std::string one_line(const std::string& message) {
  std::string s;
  for (size_t at = 0; at < message.size();) {
    const unsigned char c = static_cast<unsigned char>(message[at]);
    const size_t n = utf8_length(message, at);
    if (n > 1) {
      s.append(message, at, n);
      at += n;
      continue;
    }
    // A bad byte is passed alone, so decoding resumes at the very next byte and valid text after
    // it survives.
    ++at;
    if (n == 1 && c >= 0x20 && c != 0x7f) {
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

std::string quoted(const std::string& text) {
  std::string s = "\"";
  if (text.size() <= kMostQuoted) return s.append(text).append("\"");
  return s.append(text, 0, cut_at(text, kMostQuoted)).append("...\"").append(length(text));
}

std::string listed(const std::vector<std::string>& names) {
  std::string s;
  // Twelve names give the first ten, then ", and 2 more".
  for (size_t k = 0; k < names.size() && k < kMostListed; ++k) s.append(k ? "," : "").append(cut(names[k], kMostQuoted));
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
