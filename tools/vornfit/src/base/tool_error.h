// The error that ends a vornfit command. Its message names what was wrong
// and where ("ratings.csv:14: column C: ..."); only run_cli prints it, once.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vornfit {

class ToolError : public std::runtime_error {
 public:
  explicit ToolError(const std::string& message) : std::runtime_error(message) {}
};

// A text from a file as a message quotes it: in double quotes, and cut to
// its first kMostQuoted bytes (whole UTF-8 characters) followed by "..."
// and its length when it is longer, so that a 10 MB field does not become a
// 10 MB message.
inline constexpr size_t kMostQuoted = 64;
std::string quoted(const std::string& text);
// Names as a message lists them, separated by commas: the first kMostListed,
// each cut as above, and how many more there are.
inline constexpr size_t kMostListed = 10;
std::string listed(const std::vector<std::string>& names);

// "file:line: column NAME: problem" on one line (control characters and
// bytes that are not UTF-8 text, from the file, shown as escapes); a line of
// 0 or an empty column name is left out of the place; the column name is cut
// as quoted() cuts a text.
ToolError input_error(const std::string& file, int line, const std::string& column,
                      const std::string& problem);

// The message on one line: a control character (from a field, a column
// name or a path) shown as an escape (\n, \t, \x01), and so is a byte that
// is not part of UTF-8 text. Escaping twice changes nothing.
std::string one_line(const std::string& message);

// Whether the bytes are UTF-8 text: no byte out of a sequence, no overlong
// form, no surrogate and nothing beyond U+10FFFF.
bool valid_utf8(std::string_view bytes);

}  // namespace vornfit
