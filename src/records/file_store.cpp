#include "records/file_store.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "records/run_error.h"

namespace vorn {
namespace {

std::string system_reason(int error) { return error != 0 ? std::string(": ") + std::strerror(error) : std::string(); }

std::string kept(const std::string& name) { return "; the earlier " + name + " is left as it was"; }

// Writes the bytes to NAME.tmp<pid> in the same directory and forces them to
// the disk, returning the temporary name. On failure the temporary file is
// removed and the error names the line whose writing failed.
std::string write_temporary(const SavedFile& f) {
  const std::string temp = f.name + ".tmp" + std::to_string(::getpid());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw RunError(f.name, f.channel, 0, "cannot create " + temp + system_reason(errno) + kept(f.name));
  size_t done = 0;
  int error = 0;
  while (done < f.bytes.size() && error == 0) {
    const ssize_t n = ::write(fd, f.bytes.data() + done, f.bytes.size() - done);
    if (n > 0) done += static_cast<size_t>(n);
    else if (n == 0) error = EIO;
    else if (errno != EINTR) error = errno;
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0) return temp;
  std::remove(temp.c_str());
  const auto line = 1 + std::count(f.bytes.begin(), f.bytes.begin() + static_cast<std::ptrdiff_t>(done), '\n');
  throw RunError(f.name, f.channel, static_cast<int>(line),
                 "cannot write the file" + system_reason(error) + kept(f.name));
}

}  // namespace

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
  std::vector<std::string> temps;
  try {
    for (const SavedFile& f : files) temps.push_back(write_temporary(f));
  } catch (const RunError&) {
    for (const std::string& t : temps) std::remove(t.c_str());
    throw;
  }
  for (size_t k = 0; k < files.size(); ++k) {
    if (std::rename(temps[k].c_str(), files[k].name.c_str()) == 0) continue;
    const std::string reason = system_reason(errno);
    for (size_t rest = k; rest < temps.size(); ++rest) std::remove(temps[rest].c_str());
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
