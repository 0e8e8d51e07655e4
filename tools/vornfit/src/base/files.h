// Whole files of a vornfit directory, read and written at once. A file is
// replaced whole (written beside it, then renamed), so a reader never sees
// half of one, and never written through a link in the directory. Under mpirun only the gathering rank writes: on the others,
// the functions that write check what they would and return.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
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
// A file of a directory that a command writes (DIR/OUTPUT, the tables of
// export, a journal) is vornfit's own: it must be a regular file, or none
// yet, since a link there, planted by whoever can write into the directory,
// would carry the bytes elsewhere. Throws ToolError, with the system's
// reason, when `path` cannot be written: its directory is missing or not
// writable, or it is a directory, a link or another file that is not a
// regular one. Commands call it on their outputs before they start their
// work.
void check_writable(const std::string& path);
// Throws ToolError, as check_writable does, when the directory of a
// command's own (DIR/tables) is a link or a file.
void check_own_directory(const std::string& path);
// Throws ToolError when the file cannot be written.
void write_file(const std::string& path, std::string_view bytes);
// Replaces the files of `dir` together, in the order given, as a FileSet
// does. Pairs of name and bytes.
void write_files(const std::string& dir, const std::vector<std::pair<std::string, std::string>>& files);

// An output that the user named (-o FILE): standard output when it is "-";
// a link the user gave is followed, and a device or a FIFO (such as
// /dev/null) is written in place, never replaced by a file; a regular file
// is replaced whole. check_output throws ToolError when it cannot be
// written, write_output when the writing fails.
void check_output(const std::string& path);
void write_output(const std::string& path, std::string_view bytes);

// A file written a piece at a time and replaced whole, as write_file does:
// the pieces go to a temporary beside it (made new under a name no one can
// guess, never through a link), which commit() puts in its place. A writer
// destroyed before commit() removes the temporary and leaves the file as it
// was.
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
  friend class FileSet;
  // Forces the bytes to the disk and closes the temporary, leaving the file
  // as it was.
  void finish();
  void discard();

  std::string path_, temp_;
  std::FILE* out_ = nullptr;
};

// The files of a directory replaced as one set: each is written to its
// temporary, and only when all are complete are they renamed into place, in
// the order they were added; then the files to go are removed. A failed
// write (a full disk) replaces none. Between two renames a kill or a failed
// rename can leave some replaced, so that a set that must never be read
// half new either records its files' digests in its first file (fit.sha256)
// or names a marker, a file that stands while the renames go on and that its
// readers refuse. The temporaries of the set's names that a killed run left
// behind are removed when the set is made.
class FileSet {
 public:
  // Throws ToolError when a file of the set cannot be written (check_writable).
  FileSet(std::string dir, const std::vector<std::string>& names);
  ~FileSet();
  FileSet(const FileSet&) = delete;
  FileSet& operator=(const FileSet&) = delete;

  void add(const std::string& name, std::string_view bytes);
  // A file of the set written a piece at a time; valid until commit().
  FileWriter& stream(const std::string& name);
  // A file removed with the set, after the renames (one that an earlier set
  // had instead); a link is removed, not followed, and a directory with
  // what it holds.
  void remove(const std::string& name);
  // Replaces the files; with a marker, writes DIR/marker before the first
  // rename and removes it after the last.
  void commit(const std::string& marker = "");

 private:
  std::string dir_;
  std::vector<std::unique_ptr<FileWriter>> files_;
  std::vector<std::string> removed_;
};

// An output that the user named, as write_output writes it, a piece at a
// time, so that a large one is never held whole: a regular file is written
// to its temporary, which commit() puts in its place (a writer destroyed
// before that leaves the file as it was); a device, a FIFO or standard
// output gets each piece as it comes.
class OutputWriter {
 public:
  // Throws ToolError, as check_output does, when it cannot be written.
  explicit OutputWriter(const std::string& path);
  ~OutputWriter();
  OutputWriter(const OutputWriter&) = delete;
  OutputWriter& operator=(const OutputWriter&) = delete;

  void write(std::string_view bytes);
  void commit();

 private:
  std::string path_;
  std::unique_ptr<FileWriter> file_;  // a regular file, replaced whole
  int fd_ = -1;                       // a device or a FIFO, written in place
  bool to_stdout_ = false;
};

// Removes the file when there is one; throws ToolError when it cannot.
void remove_file(const std::string& path);
// Creates the directory (and its parents) when it does not exist.
void make_directory(const std::string& path);
// "dir/name".
std::string path_in(const std::string& dir, const std::string& name);

}  // namespace vornfit
