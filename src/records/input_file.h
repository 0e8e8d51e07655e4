// A file open for reading, line by line, that names itself in the errors it
// raises.
#pragma once

#include <string>
#include <string_view>

namespace vorn {

// A file open for reading, line by line. A line ends at a carriage return and
// line feed, a lone carriage return or a lone line feed.
class InputFile {
 public:
  InputFile() = default;
  // `created`: the file did not exist and was created empty to be read.
  InputFile(std::string name, int channel, std::string bytes, bool created = false)
      : name_(std::move(name)), channel_(channel), bytes_(std::move(bytes)), created_(created) {}

  // The next line, without its end; false at the end of the file.
  bool next_line(std::string_view& line);
  // Number of the line last returned (1-based; 0 before the first).
  int record() const { return record_; }
  const std::string& name() const { return name_; }
  int channel() const { return channel_; }
  // Ends the run with an error that names this file, its current line and channel.
  [[noreturn]] void fail(const std::string& problem) const;
  // Ends the run because the file ended where another line was needed; for
  // a file created empty, the message says that it was missing.
  [[noreturn]] void fail_at_end() const;

 private:
  std::string name_;
  int channel_ = 0;
  std::string bytes_;
  bool created_ = false;
  size_t pos_ = 0;
  int record_ = 0;
};

}  // namespace vorn
