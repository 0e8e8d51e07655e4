// Whole files of a vornfit directory, read and written at once. A file is
// replaced whole (written beside it, then renamed), so a reader never sees
// half of one. Under mpirun only the gathering rank writes: on the others,
// the functions that write check what they would and return.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vornfit {

// Whether this process writes the files: true unless the command line says
// that another process of the same command does (under mpirun, the ranks
// other than the gathering one).
void set_this_process_writes(bool writes);

// The bytes of the file; throws ToolError when it is missing, unreadable or
// a directory.
std::string read_file(const std::string& path);
// The bytes of the file, or nothing when it does not exist.
std::optional<std::string> read_file_if_present(const std::string& path);
// Hands the bytes of the file to `each` in order, a piece at a time, so that
// a large file is never held whole; throws as read_file does.
void read_file_in_pieces(const std::string& path, const std::function<void(std::string_view)>& each);
// Throws ToolError, with the system's reason, when `path` cannot be written:
// its directory is missing or not writable, or it is a directory. Commands
// call it on their outputs before they start their work.
void check_writable(const std::string& path);
// Throws ToolError when the file cannot be written.
void write_file(const std::string& path, std::string_view bytes);
// Replaces the files of `dir` together: when one cannot be written, none is
// replaced. Pairs of name and bytes.
void write_files(const std::string& dir, const std::vector<std::pair<std::string, std::string>>& files);
// A file written a piece at a time and replaced whole, as write_file does:
// the pieces go to a temporary beside it, which commit() puts in its place.
// A writer destroyed before commit() removes the temporary and leaves the
// file as it was.
class FileWriter {
 public:
  // Throws ToolError, with the system's reason, when the file cannot be written.
  explicit FileWriter(std::string path);
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  void write(std::string_view bytes);
  void commit();

 private:
  std::string path_, temp_;
  std::FILE* out_ = nullptr;
};

// Removes the file when there is one; throws ToolError when it cannot.
void remove_file(const std::string& path);
// Creates the directory (and its parents) when it does not exist.
void make_directory(const std::string& path);
// "dir/name".
std::string path_in(const std::string& dir, const std::string& name);

}  // namespace vornfit
