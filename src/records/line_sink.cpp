/*
 * Collects output lines in memory: RecordFile puts the line end after each line, while Console
 * puts the advance bytes in front, which is why finish has to add a last line end.
 */
#include "records/line_sink.h"

namespace vorn {

void RecordFile::put_line(std::string_view line) {
  bytes_.append(line);
  bytes_.append("\r\n");
  ++lines_;
}

void Console::put_line(std::string_view line) {
  char control = line.empty() ? ' ' : line[0];
  switch (control) {
    case '0': buffer_.append("\r\n\n"); break;
    case '1': buffer_.append("\r\n\f"); break;
    case '+': buffer_.push_back('\r'); break;
    case '&': break;
    default:
      if (control >= '2' && control <= '9') {
        // '3' gives one carriage return and three line feeds, leaving two blank lines.
        buffer_.push_back('\r');
        buffer_.append(static_cast<size_t>(control - '0'), '\n');
      } else {
        buffer_.append("\r\n");
      }
  }
  if (!line.empty()) buffer_.append(line.substr(1));
  ++lines_;
  if (out_ != nullptr && buffer_.size() >= (1u << 16)) flush();
}

void Console::finish() {
  buffer_.append("\r\n");
  flush();
}

void Console::flush() {
  if (out_ == nullptr) return;
  std::fwrite(buffer_.data(), 1, buffer_.size(), out_);
  std::fflush(out_);
  buffer_.clear();
}

}  // namespace vorn
