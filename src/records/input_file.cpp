#include "records/input_file.h"

#include "records/run_error.h"

namespace vorn {

bool InputFile::next_line(std::string_view& line) {
  if (pos_ >= bytes_.size()) return false;
  size_t end = bytes_.find_first_of("\r\n", pos_);
  if (end == std::string::npos) {
    line = std::string_view(bytes_).substr(pos_);
    pos_ = bytes_.size();
  } else {
    line = std::string_view(bytes_).substr(pos_, end - pos_);
    // A carriage return ends a line together with the line feed after it, as
    // Windows editors write them; alone it ends a line as older Mac editors
    // write them, and so does a lone line feed, as Unix editors write them.
    // Skipping the byte after a lone carriage return unexamined would drop
    // the first character of every line of a carriage-return-only file.
    const bool crlf = bytes_[end] == '\r' && end + 1 < bytes_.size() && bytes_[end + 1] == '\n';
    pos_ = end + (crlf ? 2 : 1);
  }
  ++record_;
  return true;
}

void InputFile::fail(const std::string& problem) const { throw RunError(name_, channel_, record_, problem); }

void InputFile::fail_at_end() const {
  throw RunError(name_, channel_, record_ + 1,
                 created_ && record_ == 0 ? "end of file: the file was missing and has been created empty"
                                          : "end of file: another line is needed");
}

}  // namespace vorn
