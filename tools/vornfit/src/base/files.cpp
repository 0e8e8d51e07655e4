/*
 * Reads files whole or in pieces, and replaces regular files by writing a temporary, forcing it to
 * disk and renaming it over the old file. FileWriter does this for one file; FileSet finishes all
 * its writers before the first rename. OutputWriter serves a path the user named and chooses
 * between a FileWriter, a device opened in place and standard output. Writers do nothing when
 * this_process_writes is false, though their path checks still run and throw.
 */
#include "base/files.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/tool_error.h"
#include "records/file_store.h"

namespace vornfit {
namespace {

std::atomic<bool> this_process_writes{true};

// Reads errno, so code that cleans up before it reports must take the reason first.
std::string system_reason() { return std::strerror(errno); }

// The file opened for reading, or nothing when it does not exist.
std::optional<std::ifstream> open_input(const std::string& path) {
  // Opening a directory for reading can succeed and fail only at the first read, so it is refused
  // beforehand.
  if (std::filesystem::is_directory(path)) throw ToolError(path + ": is a directory, not a file");
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (!std::filesystem::exists(path)) return std::nullopt;
    throw ToolError(path + ": cannot be read: " + system_reason());
  }
  return in;
}

}  // namespace

std::optional<std::string> read_file_if_present(const std::string& path) {
  std::optional<std::ifstream> in = open_input(path);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  // An empty file sets failbit on bytes, not on the input, and so gives an empty string and no
  // error.
  bytes << in->rdbuf();
  if (in->bad()) throw ToolError(path + ": cannot be read: " + system_reason());
  return std::move(bytes).str();
}

void read_file_in_pieces(const std::string& path, const std::function<void(std::string_view)>& each) {
  std::optional<std::ifstream> in = open_input(path);
  if (!in) throw ToolError(path + ": no such file");
  std::vector<char> piece(size_t{1} << 20);
  // The last read usually falls short and fails, but gcount still tells what it got: 2.5 MiB
  // arrives as 1, 1 and 0.5 MiB. The buffer is reused, so a view holds only during its call, and
  // an empty file makes no call.
  while (in->read(piece.data(), static_cast<std::streamsize>(piece.size())) || in->gcount() > 0)
    each({piece.data(), static_cast<size_t>(in->gcount())});
  if (in->bad()) throw ToolError(path + ": cannot be read: " + system_reason());
}

std::string read_file(const std::string& path) {
  std::optional<std::string> bytes = read_file_if_present(path);
  if (!bytes) throw ToolError(path + ": no such file");
  return *std::move(bytes);
}

void set_this_process_writes(bool writes) { this_process_writes = writes; }

namespace {

// What stands at a path, as lstat sees it (a link is not followed).
enum class Standing { none, regular, directory, link, other };

Standing standing(const std::string& path) {
  struct stat st;
  // Every lstat failure counts as none, not only a missing file.
  if (::lstat(path.c_str(), &st) != 0) return Standing::none;
  if (S_ISREG(st.st_mode)) return Standing::regular;
  if (S_ISDIR(st.st_mode)) return Standing::directory;
  return S_ISLNK(st.st_mode) ? Standing::link : Standing::other;
}

std::string parent_of(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // A bare name has an empty parent: "out.csv" gives ".", "a/out.csv" gives "a".
  return parent.empty() ? "." : parent.string();
}

// A rename needs write and search permission on the directory, not on the file it replaces.
void check_directory_writable(const std::string& path) {
  if (::access(parent_of(path).c_str(), W_OK | X_OK) != 0) throw ToolError(path + ": cannot be written: " + system_reason());
}

// Forces the renames in a directory to the disk, so that the set is whole
// after a crash too; a file system that cannot is left to its own order.
void sync_directory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Whether `entry` is a temporary of `name` that a run killed before its
// rename left: NAME.tmp and 10 letters or digits, or the process id that
// temporaries were once named by.
bool is_temporary_of(const std::string& entry, const std::string& name) {
  const std::string prefix = name + ".tmp";
  // An entry that ends right after ".tmp" must go here, since all_of is true for an empty rest.
  // "fit.tmp4711" matches "fit"; "fit.tmp.bak" does not.
  if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string rest = entry.substr(prefix.size());
  const bool digits = std::all_of(rest.begin(), rest.end(), [](unsigned char c) { return std::isdigit(c); });
  const bool random = rest.size() == 10 && std::all_of(rest.begin(), rest.end(), [](unsigned char c) { return std::isalnum(c); });
  return digits || random;
}

// Failures are ignored, a missing directory included. A temporary that another process is still
// writing would match too, so no other process may be writing these names meanwhile.
void remove_stray_temporaries(const std::string& dir, const std::vector<std::string>& names) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    const std::string entry = e.path().filename().string();
    const Standing s = standing(e.path().string());
    if (s != Standing::regular && s != Standing::link) continue;
    for (const std::string& name : names)
      if (is_temporary_of(entry, name)) std::filesystem::remove(e.path(), ec);
  }
}

// A device or FIFO opened as it is; through the link the user named, as
// /dev/stdout is one, else never through a link that took its place.
int open_in_place(const std::string& path, bool follow) {
  // Without O_CREAT or O_TRUNC the open neither makes a file nor empties one.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
  if (fd < 0) throw ToolError(path + ": cannot be written: " + system_reason());
  return fd;
}

void write_all(int fd, const std::string& path, std::string_view bytes) {
  size_t done = 0;
  // A write may take only part of the bytes: if a pipe takes 65536 of 100000, the next round
  // offers the other 34464. An interrupted call is repeated.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // A write that returns 0 sets no errno, so one is supplied for the message.
      if (n == 0) errno = EIO;
      throw ToolError(path + ": cannot be written: " + system_reason());
    }
  }
}

// What a link the user named leads to, the link followed.
Standing followed(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return Standing::none;
  return S_ISREG(st.st_mode) ? Standing::regular : S_ISDIR(st.st_mode) ? Standing::directory : Standing::other;
}

// The file an output the user named stands for: the target of a link to a
// regular file, which is replaced beside it; a link to a device (such as
// /dev/stdout, whose target may be a pipe with no name) is written through.
std::string named_target(const std::string& path) {
  if (standing(path) != Standing::link || followed(path) == Standing::other) return path;
  std::error_code ec;
  // A dangling link gets here because followed gives none for it; canonical then fails, which
  // makes the message below.
  const std::filesystem::path target = std::filesystem::canonical(path, ec);
  if (ec) throw ToolError(path + ": cannot be written: it is a link to nothing (" + ec.message() + ")");
  return target.string();
}

}  // namespace

void check_writable(const std::string& path) {
  switch (standing(path)) {
    case Standing::directory:
      throw ToolError(path + ": cannot be written: it is a directory");
    case Standing::link:
      throw ToolError(path + ": cannot be written: it is a symbolic link, which vornfit neither follows nor replaces "
                             "in a directory it writes; remove it");
    case Standing::other:
      throw ToolError(path + ": cannot be written: it is not a regular file (a device, FIFO or socket), which vornfit "
                             "does not replace in a directory it writes; remove it");
    // Either will do, since commit renames a finished file onto the name.
    case Standing::none:
    case Standing::regular:
      break;
  }
  check_directory_writable(path);
}

void check_own_directory(const std::string& path) {
  const Standing s = standing(path);
  if (s == Standing::link)
    throw ToolError(path + ": cannot be written: it is a symbolic link, which vornfit neither follows nor replaces "
                           "in a directory it writes; remove it");
  // A path that does not exist passes, as make_directory can still create it.
  if (s != Standing::none && s != Standing::directory) throw ToolError(path + ": cannot be written: it is not a directory");
}

void check_output(const std::string& path) {
  if (path == "-") return;
  const std::string target = named_target(path);
  // named_target leaves a link unresolved when it leads to a device, so that link is followed
  // here.
  const Standing s = standing(target) == Standing::link ? followed(target) : standing(target);
  if (s == Standing::directory) throw ToolError(path + ": cannot be written: it is a directory");
  if (s == Standing::other) {
    // A device is opened in place, so its own permission counts, not its directory's.
    if (::access(target.c_str(), W_OK) != 0) throw ToolError(path + ": cannot be written: " + system_reason());
    return;
  }
  check_directory_writable(target);
}

void write_output(const std::string& path, std::string_view bytes) {
  OutputWriter out(path);
  out.write(bytes);
  out.commit();
}

OutputWriter::OutputWriter(const std::string& path) : path_(path) {
  check_output(path);
  if (!this_process_writes) return;
  if (path == "-") {
    // The bytes go out through stdio, so text still waiting in cout must leave first to keep its
    // place.
    std::cout.flush();
    to_stdout_ = true;
    return;
  }
  const std::string target = named_target(path);
  if (standing(target) == Standing::other) fd_ = open_in_place(target, false);
  else if (standing(target) == Standing::link) fd_ = open_in_place(target, true);
  else file_ = std::make_unique<FileWriter>(target);
}

// Without commit, a regular file's temporary is dropped by file_, while bytes already sent to a
// device stay sent.
OutputWriter::~OutputWriter() {
  if (fd_ >= 0) ::close(fd_);
}

void OutputWriter::write(std::string_view bytes) {
  if (file_) return file_->write(bytes);
  if (fd_ >= 0) return write_all(fd_, path_, bytes);
  if (to_stdout_ && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
    throw ToolError("standard output: cannot be written: " + system_reason());
}

void OutputWriter::commit() {
  if (file_) return file_->commit();
  // fd_ is reset before the result of close is known, so the destructor does not close it again
  // after a throw.
  if (fd_ >= 0 && ::close(std::exchange(fd_, -1)) != 0) throw ToolError(path_ + ": cannot be written: " + system_reason());
  if (to_stdout_ && std::fflush(stdout) != 0) throw ToolError("standard output: cannot be written: " + system_reason());
}

void write_file(const std::string& path, std::string_view bytes) {
  FileSet set(parent_of(path), {std::filesystem::path(path).filename().string()});
  set.add(std::filesystem::path(path).filename().string(), bytes);
  set.commit();
}

void write_files(const std::string& dir, const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<std::string> names;
  for (const auto& f : files) names.push_back(f.first);
  FileSet set(dir, names);
  for (const auto& [name, bytes] : files) set.add(name, bytes);
  set.commit();
}

FileWriter::FileWriter(std::string path) : path_(std::move(path)) {
  check_writable(path_);
  if (!this_process_writes) return;
  const int fd = vorn::create_temporary(path_, temp_);
  if (fd < 0) throw ToolError(path_ + ": cannot be written: " + system_reason());
  out_ = ::fdopen(fd, "wb");
  if (out_ == nullptr) {
    // The destructor does not run when a constructor throws, so the descriptor and the temporary
    // are released here, after errno is read.
    const std::string reason = system_reason();
    ::close(fd);
    std::remove(temp_.c_str());
    throw ToolError(path_ + ": cannot be written: " + reason);
  }
}

FileWriter::~FileWriter() { discard(); }

// Can be called repeatedly: both members are emptied as they are released, and after a commit
// temp_ is already empty, so the new file stays.
void FileWriter::discard() {
  if (out_ != nullptr) std::fclose(std::exchange(out_, nullptr));
  if (!temp_.empty()) std::remove(std::exchange(temp_, std::string()).c_str());
}

void FileWriter::write(std::string_view bytes) {
  if (out_ == nullptr) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size())
    throw ToolError(path_ + ": cannot be written: " + system_reason());
}

// The data must be on disk before the rename, or a crash could leave the name on an incomplete
// file. The first error is the one reported, and temp_ stays set for the rename.
void FileWriter::finish() {
  if (out_ == nullptr) return;
  std::FILE* out = std::exchange(out_, nullptr);
  int error = 0;
  if (std::fflush(out) != 0 || ::fsync(::fileno(out)) != 0) error = errno;
  if (std::fclose(out) != 0 && error == 0) error = errno;
  if (error == 0) return;
  discard();
  throw ToolError(path_ + ": cannot be written: " + std::strerror(error));
}

void FileWriter::commit() {
  finish();
  if (temp_.empty()) return;
  if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
    const std::string reason = system_reason();
    discard();
    throw ToolError(path_ + ": cannot be replaced: " + reason);
  }
  temp_.clear();
  sync_directory(parent_of(path_));
}

FileSet::FileSet(std::string dir, const std::vector<std::string>& names) : dir_(std::move(dir)) {
  // All names are checked before anything is deleted, so a refused name leaves the directory as it
  // was.
  for (const std::string& name : names) check_writable(path_in(dir_, name));
  if (this_process_writes) remove_stray_temporaries(dir_, names);
}

FileSet::~FileSet() = default;

void FileSet::add(const std::string& name, std::string_view bytes) { stream(name).write(bytes); }

FileWriter& FileSet::stream(const std::string& name) {
  files_.push_back(std::make_unique<FileWriter>(path_in(dir_, name)));
  // The reference survives later additions, because files_ holds pointers; it ends with the set or
  // with a failed commit.
  return *files_.back();
}

void FileSet::remove(const std::string& name) {
  if (standing(path_in(dir_, name)) != Standing::none) check_directory_writable(path_in(dir_, name));
  // Only noted here; commit removes it after the renames.
  removed_.push_back(name);
}

void FileSet::commit(const std::string& marker) {
  // Trouble such as a full disk shows here, while every old file still stands.
  for (const auto& f : files_) f->finish();
  if (!this_process_writes) return;
  // The marker stands while old and new files may be mixed, and stays if a step below throws.
  // write_file commits a set without a marker, so this nests only once.
  if (!marker.empty()) write_file(path_in(dir_, marker), "vornfit is replacing the files of this directory\n");
  for (size_t k = 0; k < files_.size(); ++k) {
    FileWriter& f = *files_[k];
    if (std::rename(f.temp_.c_str(), f.path_.c_str()) == 0) {
      f.temp_.clear();
      continue;
    }
    // Built before files_ is cleared, which destroys f and may change errno. If the second of
    // three renames fails, the first file is new and the other two are old.
    const std::string failed = f.path_ + ": cannot be replaced: " + system_reason();
    files_.clear();  // the temporaries not renamed go
    throw ToolError(failed +
                    (k == 0 ? "; no file of " + dir_ + " was replaced"
                            : "; the files of " + dir_ + " before it were: run the command again"));
  }
  for (const std::string& name : removed_) {
    std::error_code ec;
    // Takes whole directories too; a name that is already gone is no error.
    std::filesystem::remove_all(path_in(dir_, name), ec);
    if (ec) throw ToolError(path_in(dir_, name) + ": cannot be removed: " + ec.message());
  }
  // The renames are forced to disk before the marker goes, so that its absence means a complete
  // set.
  sync_directory(dir_);
  if (!marker.empty()) {
    remove_file(path_in(dir_, marker));
    sync_directory(dir_);
  }
}

void make_directory(const std::string& path) {
  if (!this_process_writes) return;
  std::error_code ec;
  // An existing directory is no error, and missing parents are made.
  std::filesystem::create_directories(path, ec);
  if (ec) throw ToolError(path + ": cannot create the directory: " + ec.message());
}

void remove_file(const std::string& path) {
  if (!this_process_writes) return;
  std::error_code ec;
  std::filesystem::remove(path, ec);
  if (ec) throw ToolError(path + ": cannot be removed: " + ec.message());
}

std::string path_in(const std::string& dir, const std::string& name) {
  return (std::filesystem::path(dir) / name).string();
}

}  // namespace vornfit
