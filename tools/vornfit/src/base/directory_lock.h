// A lock on a directory for a command that writes there, held while the
// object lives, so that two commands never write one directory at once
// (a fit that ends while a bootstrap of the fit before it runs). The lock
// is flock(2) on the directory itself: no file is made, and it goes with
// the process however that ends.
#pragma once

#include <string>

namespace vornfit {

class DirectoryLock {
 public:
  // Takes the lock of `dir` for `command` (its name, for messages); throws
  // ToolError when another process holds it. A directory that does not
  // exist yet, or a file system without such locks, is not locked.
  DirectoryLock(const std::string& dir, const std::string& command);
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace vornfit
