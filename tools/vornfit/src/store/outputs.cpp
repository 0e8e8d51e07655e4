/*
 * Compares an output path with the inputs by file identity, so links and other spellings match
 * too, then with the directory's file names.
 */
#include "store/outputs.h"

#include <filesystem>

#include "base/tool_error.h"
#include "store/directory_files.h"

namespace vornfit {

void refuse_needed_file(const std::string& path, const std::vector<std::string>& inputs) {
  if (path == "-") return;
  namespace fs = std::filesystem;
  // With ec a failed comparison yields false instead of throwing, so an output that does not exist
  // yet passes.
  std::error_code ec;
  for (const std::string& input : inputs)
    if (fs::equivalent(path, input, ec))
      throw ToolError(path + ": is " + input + ", which the command reads; write the output elsewhere");
  const fs::path p(path);
  const fs::path dir = p.parent_path().empty() ? fs::path(".") : p.parent_path();
  if (!fs::exists(dir / kControlFile, ec)) return;
  // Matching by name also refuses a file not yet written.
  for (const char* name : kDirectoryFiles)
    if (p.filename() == name)
      throw ToolError(path + ": is the " + name + " of the vornfit directory " + dir.string() +
                      ", which this output would replace; write it elsewhere");
}

}  // namespace vornfit
