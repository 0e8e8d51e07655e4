#include "tool_error.h"

namespace vornfit {

ToolError input_error(const std::string& file, int line, const std::string& column,
                      const std::string& problem) {
  std::string where = file;
  if (line > 0) where.append(":").append(std::to_string(line));
  if (!column.empty()) where.append(": column ").append(column);
  return ToolError(where.append(": ").append(problem));
}

}  // namespace vornfit
