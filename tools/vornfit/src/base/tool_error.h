// The error that ends a vornfit command. Its message names what was wrong
// and where ("ratings.csv:14: column C: ..."); only run_cli prints it, once.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace vornfit {

class ToolError : public std::runtime_error {
 public:
  explicit ToolError(const std::string& message) : std::runtime_error(message) {}
};

// "file:line: column NAME: problem" on one line (control characters and
// bytes that are not UTF-8 text, from the file, shown as escapes); a line of
// 0 or an empty column name is left out of the place.
ToolError input_error(const std::string& file, int line, const std::string& column,
                      const std::string& problem);

// Whether the bytes are UTF-8 text: no byte out of a sequence, no overlong
// form, no surrogate and nothing beyond U+10FFFF.
bool valid_utf8(std::string_view bytes);

}  // namespace vornfit
