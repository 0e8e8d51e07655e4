// The error that ends a run: a failed read or write, the end of a file where a
// value is needed, a field that is not a number of the expected kind, or input
// beyond the program's limits. It names the file, the record (line) and the
// channel; only the program's entry point prints it.
#pragma once

#include <stdexcept>
#include <string>

namespace vorn {

class RunError : public std::runtime_error {
 public:
  // record is the 1-based line number; 0 when no line is concerned.
  RunError(std::string file, int channel, int record, const std::string& problem);

  const std::string& file() const { return file_; }
  int channel() const { return channel_; }
  int record() const { return record_; }

 private:
  std::string file_;
  int channel_;
  int record_;
};

}  // namespace vorn
