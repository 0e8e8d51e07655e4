// A disk that fills, for the tests: loaded with LD_PRELOAD, it makes the
// writes to files under $FULL_DISK_DIR fail as a full disk does (ENOSPC)
// once $FULL_DISK_BYTES bytes have gone to them. It stands in for write(),
// fwrite() and fputs(), the calls through which vornfit and the engine
// write their files; a program without $FULL_DISK_DIR writes as ever.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::atomic<long> bytes_written{0};

// Whether descriptor fd is a file under $FULL_DISK_DIR.
bool on_full_disk(int fd) {
  const char* dir = std::getenv("FULL_DISK_DIR");
  if (dir == nullptr || *dir == '\0' || fd < 0) return false;
  char link[64], path[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, path, sizeof path - 1);
  if (n <= 0) return false;
  const size_t d = std::strlen(dir);
  return static_cast<size_t>(n) > d && std::strncmp(path, dir, d) == 0 && path[d] == '/';
}

// The bytes that still fit before the disk is full.
size_t room() {
  const char* limit = std::getenv("FULL_DISK_BYTES");
  const long left = (limit ? std::atol(limit) : 0) - bytes_written.load();
  return left > 0 ? static_cast<size_t>(left) : 0;
}

template <class F>
F next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" ssize_t write(int fd, const void* buf, size_t count) {
  static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
  if (count == 0 || !on_full_disk(fd)) return real(fd, buf, count);
  const size_t fits = std::min(count, room());
  bytes_written += static_cast<long>(fits);
  if (fits == 0) {
    errno = ENOSPC;
    return -1;
  }
  return real(fd, buf, fits);
}

extern "C" size_t fwrite(const void* ptr, size_t size, size_t n, std::FILE* stream) {
  static const auto real = next<size_t (*)(const void*, size_t, size_t, std::FILE*)>("fwrite");
  if (size == 0 || n == 0 || !on_full_disk(::fileno(stream))) return real(ptr, size, n, stream);
  const size_t fits = std::min(n, room() / size);
  bytes_written += static_cast<long>(fits * size);
  const size_t done = fits > 0 ? real(ptr, size, fits, stream) : 0;
  if (done < n) errno = ENOSPC;
  return done;
}

extern "C" int fputs(const char* text, std::FILE* stream) {
  static const auto real = next<int (*)(const char*, std::FILE*)>("fputs");
  if (!on_full_disk(::fileno(stream))) return real(text, stream);
  const size_t size = std::strlen(text);
  return fwrite(text, 1, size, stream) == size ? 1 : EOF;
}
