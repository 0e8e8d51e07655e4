// The error that ends a vornfit command. Its message names what was wrong
// and where ("ratings.csv:14: column C: ..."); only run_cli prints it, once.
#pragma once

#include <stdexcept>
#include <string>

namespace vornfit {

class ToolError : public std::runtime_error {
 public:
  explicit ToolError(const std::string& message) : std::runtime_error(message) {}
};

// "file:line: column NAME: problem" on one line (control characters from the
// file shown as escapes); a line of 0 or an empty column name is left out of
// the place.
ToolError input_error(const std::string& file, int line, const std::string& column,
                      const std::string& problem);

}  // namespace vornfit
