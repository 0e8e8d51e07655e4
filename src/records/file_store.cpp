#include "records/file_store.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "records/run_error.h"

namespace vorn {
namespace {

std::string system_reason(int error) { return error != 0 ? std::string(": ") + std::strerror(error) : std::string(); }

std::string kept(const std::string& name) { return "; the earlier " + name + " is left as it was"; }

// Writes all the bytes to `fd`, forcing them to the disk when `sync`, and
// closes it; returns 0 or the error, with the bytes written in `done`.
int write_all(int fd, const std::string& bytes, bool sync, size_t& done) {
  done = 0;
  int error = 0;
  while (done < bytes.size() && error == 0) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) done += static_cast<size_t>(n);
    else if (n == 0) error = EIO;
    else if (errno != EINTR) error = errno;
  }
  if (error == 0 && sync && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

RunError write_error(const SavedFile& f, size_t done, int error) {
  const auto line = 1 + std::count(f.bytes.begin(), f.bytes.begin() + static_cast<std::ptrdiff_t>(done), '\n');
  return RunError(f.name, f.channel, static_cast<int>(line), "cannot write the file" + system_reason(error) + kept(f.name));
}

// Writes the bytes to a new temporary in the same directory and forces them
// to the disk, returning the temporary name. On failure the temporary file is
// removed and the error names the line whose writing failed.
std::string write_temporary(const SavedFile& f) {
  std::string temp;
  const int fd = create_temporary(f.name, temp);
  if (fd < 0)
    throw RunError(f.name, f.channel, 0, "cannot create a temporary file beside it" + system_reason(errno) + kept(f.name));
  size_t done = 0;
  const int error = write_all(fd, f.bytes, true, done);
  if (error == 0) return temp;
  std::remove(temp.c_str());
  throw write_error(f, done, error);
}

// How a file is replaced: by renaming a temporary over it (a regular file,
// or none yet), or by writing it in place (a device, a FIFO, a socket).
enum class Replacement { rename, in_place };

Replacement replacement_of(const SavedFile& f) {
  struct stat st;
  if (::lstat(f.name.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return Replacement::rename;
  if (S_ISLNK(st.st_mode))
    throw RunError(f.name, f.channel, 0, "cannot replace the file: it is a symbolic link" + kept(f.name));
  return Replacement::in_place;
}

// A device or FIFO opened as it is, never through a link that took its
// place since it was looked at.
void write_in_place(const SavedFile& f) {
  const int fd = ::open(f.name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) throw RunError(f.name, f.channel, 0, "cannot open the file" + system_reason(errno) + kept(f.name));
  size_t done = 0;
  if (const int error = write_all(fd, f.bytes, false, done); error != 0) throw write_error(f, done, error);
}

}  // namespace

int create_temporary(const std::string& name, std::string& temp) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[10];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
    temp = name + ".tmp";
    for (unsigned char r : random) temp += kLetters[r % 62];
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

std::string DiskFiles::open_read(const std::string& name, int channel) {
  // A missing file is created empty, as opening it for the run would.
  const int fd = ::open(name.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) throw RunError(name, channel, 0, "cannot open the file" + system_reason(errno));
  std::string bytes;
  char buf[1 << 16];
  int error = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) bytes.append(buf, static_cast<size_t>(n));
    else if (n == 0) break;
    else if (errno != EINTR) {
      error = errno;
      break;
    }
  }
  ::close(fd);
  if (error != 0) throw RunError(name, channel, 0, "cannot read the file" + system_reason(error));
  return bytes;
}

bool DiskFiles::exists(const std::string& name) const { return ::access(name.c_str(), F_OK) == 0; }

void FileStore::save(const std::string& name, int channel, std::string_view bytes) {
  const SavedFile file{name, channel, std::string(bytes)};
  save_together(std::span<const SavedFile>(&file, 1));
}

void DiskFiles::save_together(std::span<const SavedFile> files) {
  std::vector<Replacement> how;
  for (const SavedFile& f : files) how.push_back(replacement_of(f));
  std::vector<std::string> temps;
  try {
    for (size_t k = 0; k < files.size(); ++k)
      temps.push_back(how[k] == Replacement::rename ? write_temporary(files[k]) : std::string());
  } catch (const RunError&) {
    for (const std::string& t : temps)
      if (!t.empty()) std::remove(t.c_str());
    throw;
  }
  for (size_t k = 0; k < files.size(); ++k) {
    if (how[k] == Replacement::in_place) {
      try {
        write_in_place(files[k]);
      } catch (const RunError&) {
        for (size_t rest = k; rest < temps.size(); ++rest)
          if (!temps[rest].empty()) std::remove(temps[rest].c_str());
        throw;
      }
      continue;
    }
    if (std::rename(temps[k].c_str(), files[k].name.c_str()) == 0) continue;
    const std::string reason = system_reason(errno);
    for (size_t rest = k; rest < temps.size(); ++rest)
      if (!temps[rest].empty()) std::remove(temps[rest].c_str());
    throw RunError(files[k].name, files[k].channel, 0,
                   "cannot replace the file" + reason + kept(files[k].name));
  }
}

std::string MemoryFiles::open_read(const std::string& name, int) { return files[name]; }

void MemoryFiles::save_together(std::span<const SavedFile> saved) {
  for (const SavedFile& f : saved) files[f.name] = f.bytes;
}

SavedFile* StagedFiles::staged(const std::string& name) {
  auto f = std::find_if(staged_.begin(), staged_.end(), [&](const SavedFile& s) { return s.name == name; });
  return f != staged_.end() ? &*f : nullptr;
}

bool StagedFiles::exists(const std::string& name) const {
  return std::any_of(staged_.begin(), staged_.end(), [&](const SavedFile& s) { return s.name == name; }) ||
         target_.exists(name);
}

std::string StagedFiles::open_read(const std::string& name, int channel) {
  const SavedFile* saved = staged(name);
  return saved != nullptr ? saved->bytes : target_.open_read(name, channel);
}

void StagedFiles::save_together(std::span<const SavedFile> files) {
  for (const SavedFile& f : files) {
    if (SavedFile* same = staged(f.name)) same->bytes = f.bytes;
    else staged_.push_back(f);
  }
}

void StagedFiles::commit() {
  target_.save_together(staged_);
  staged_.clear();
}

}  // namespace vorn
