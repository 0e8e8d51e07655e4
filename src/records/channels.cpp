/*
 * Reads and replaces whole files, and splits or builds the lines of their text in memory. A disk
 * save fills a temporary file and renames it over the old one, so a failed write leaves the
 * earlier contents. Input lines are counted as they are handed out, and errors report that count.
 */
#include "records/channels.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "records/run_error.h"

namespace vorn {
namespace {

// Callers set errno to 0 first, so that an older error is not reported as the reason.
std::string system_reason() { return errno != 0 ? std::string(": ") + std::strerror(errno) : std::string(); }

}  // namespace

std::string DiskFiles::open_read(const std::string& name, int channel) {
  errno = 0;
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    // A missing file is created empty, as opening it for the run would.
    std::ofstream create_it(name, std::ios::binary | std::ios::app);
    if (!create_it) throw RunError(name, channel, 0, "cannot open the file" + system_reason());
    return std::string();
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) throw RunError(name, channel, 0, "cannot read the file" + system_reason());
  return std::move(bytes).str();
}

void DiskFiles::save(const std::string& name, int channel, std::string_view bytes) {
  // Being in the same directory keeps the rename within one file system.
  std::string temp = name + ".tmp" + std::to_string(::getpid());
  errno = 0;
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) throw RunError(name, channel, 0, "cannot create " + temp + system_reason());
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Each step runs even after a failure, so the file is always closed; the sync comes before the
  // rename so that the name never moves to unwritten data.
  written = (std::fflush(f) == 0) && written;
  written = (::fsync(::fileno(f)) == 0) && written;
  written = (std::fclose(f) == 0) && written;
  if (!written || std::rename(temp.c_str(), name.c_str()) != 0) {
    // Taken before the removal, which may change errno.
    std::string reason = system_reason();
    std::remove(temp.c_str());
    throw RunError(name, channel, 0, "cannot write the file" + reason);
  }
}

std::string MemoryFiles::open_read(const std::string& name, int) { return files[name]; }

void MemoryFiles::save(const std::string& name, int, std::string_view bytes) { files[name] = std::string(bytes); }

void RecordFile::put_line(std::string_view line) {
  bytes_.append(line);
  bytes_.append("\r\n");
  ++lines_;
}

void Console::put_line(std::string_view line) {
  // The first character controls the carriage and is not printed: '3' gives a carriage return and
  // three line feeds, '&' continues the current line. Breaks come before the text, so finish() has
  // to end the last line.
  char control = line.empty() ? ' ' : line[0];
  switch (control) {
    case '0': buffer_.append("\r\n\n"); break;
    case '1': buffer_.append("\r\n\f"); break;
    case '+': buffer_.push_back('\r'); break;
    case '&': break;
    default:
      if (control >= '2' && control <= '9') {
        buffer_.push_back('\r');
        buffer_.append(static_cast<size_t>(control - '0'), '\n');
      } else {
        buffer_.append("\r\n");
      }
  }
  if (!line.empty()) buffer_.append(line.substr(1));
  ++lines_;
  // Without an output stream the buffer keeps the whole text.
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

// The line is a view into bytes_, valid only while that string is unchanged. A last line without a
// terminator still counts.
bool InputFile::next_line(std::string_view& line) {
  if (pos_ >= bytes_.size()) return false;
  size_t end = bytes_.find_first_of("\r\n", pos_);
  if (end == std::string::npos) {
    line = std::string_view(bytes_).substr(pos_);
    pos_ = bytes_.size();
  } else {
    line = std::string_view(bytes_).substr(pos_, end - pos_);
    // After a carriage return the next byte is skipped unexamined; a lone
    // line feed ends a line too, as Unix editors write them.
    pos_ = end + (bytes_[end] == '\r' ? 2 : 1);
  }
  ++record_;
  return true;
}

void InputFile::fail(const std::string& problem) const { throw RunError(name_, channel_, record_, problem); }

void InputFile::fail_at_end() const {
  throw RunError(name_, channel_, record_ + 1, "end of file: another line is needed");
}

}  // namespace vorn
