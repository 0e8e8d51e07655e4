/*
 * Opens the directory and takes an exclusive flock without waiting; the lock lasts until the
 * destructor closes the descriptor, and fd_ is -1 when there is none.
 */
#include "base/directory_lock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "base/tool_error.h"

namespace vornfit {

DirectoryLock::DirectoryLock(const std::string& dir, const std::string& command) {
  fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
  // Saved first, because close may change errno.
  const int reason = errno;
  ::close(fd_);
  fd_ = -1;
  if (reason == EWOULDBLOCK)
    throw ToolError(dir + ": another vornfit command is writing there (prepare, fit, bootstrap or export --csv); run " +
                    command + " again once it has ended");
}

DirectoryLock::~DirectoryLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace vornfit
