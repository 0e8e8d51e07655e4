// Whole files of a vornfit directory, read and written at once. A file is
// replaced whole (written beside it, then renamed), so a reader never sees
// half of one. Under mpirun only the gathering rank writes (ranks.h): on
// the others, the functions that write check what they would and return.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vornfit {

// The bytes of the file; throws ToolError when it is missing, unreadable or
// a directory.
std::string read_file(const std::string& path);
// The bytes of the file, or nothing when it does not exist.
std::optional<std::string> read_file_if_present(const std::string& path);
// Throws ToolError, with the system's reason, when `path` cannot be written:
// its directory is missing or not writable, or it is a directory. Commands
// call it on their outputs before they start their work.
void check_writable(const std::string& path);
// Throws ToolError when the file cannot be written.
void write_file(const std::string& path, std::string_view bytes);
// Replaces the files of `dir` together: when one cannot be written, none is
// replaced. Pairs of name and bytes.
void write_files(const std::string& dir, const std::vector<std::pair<std::string, std::string>>& files);
// Removes the file, when it exists.
void remove_file(const std::string& path);
// Creates the directory (and its parents) when it does not exist.
void make_directory(const std::string& path);
// "dir/name".
std::string path_in(const std::string& dir, const std::string& name);

}  // namespace vornfit
