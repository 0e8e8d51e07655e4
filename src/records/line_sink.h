// The destinations of write statements: report and start-value files, whose
// lines end with carriage return and line feed, and the console, which
// turns each line's first character into line control.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "records/file_store.h"
#include "records/layout.h"
#include "records/value.h"

namespace vorn {

// Where the lines of a write statement go.
class LineSink {
 public:
  virtual ~LineSink() = default;
  virtual void put_line(std::string_view line) = 0;
  virtual const std::string& name() const = 0;
  virtual int channel() const = 0;
  virtual int lines() const = 0;  // lines written so far

  // One write statement: the layout walked over the values.
  void write(const Layout& layout, std::span<const Value> values);
  void write(const Layout& layout, std::initializer_list<Value> values) {
    write(layout, std::span<const Value>(values.begin(), values.size()));
  }

 private:
  std::string line_;  // reused by every statement, so writing allocates only while lines grow
};

// A report or start-value file: every line is written as built and ends with
// carriage return and line feed. The bytes are kept until the file is closed.
class RecordFile : public LineSink {
 public:
  RecordFile() = default;
  RecordFile(std::string name, int channel) : name_(std::move(name)), channel_(channel) {}

  void put_line(std::string_view line) override;
  const std::string& name() const override { return name_; }
  int channel() const override { return channel_; }
  int lines() const override { return lines_; }

  const std::string& bytes() const { return bytes_; }
  // Writes the bytes to the store under the file's name.
  void close(FileStore& store) const { store.save(name_, channel_, bytes_); }

 private:
  std::string name_;
  int channel_ = 0;
  int lines_ = 0;
  std::string bytes_;
};

// The console (channel 6): the first character of every line is a line-control
// character, turned into the bytes that advance the display, and not shown.
// Output is buffered and flushed to the stream in large pieces.
class Console : public LineSink {
 public:
  Console() = default;
  // out may be null: the bytes are then only kept (in-process runs, tests).
  explicit Console(std::FILE* out) : out_(out) {}

  void put_line(std::string_view line) override;
  const std::string& name() const override { return name_; }
  int channel() const override { return 6; }
  int lines() const override { return lines_; }

  // Closes the console output with its last carriage return and line feed.
  void finish();
  // Every byte written, when there is no stream.
  const std::string& bytes() const { return buffer_; }

 private:
  // Hands the buffered bytes to the stream (kept when there is none).
  void flush();

  std::FILE* out_ = nullptr;
  std::string name_ = "console";
  std::string buffer_;
  int lines_ = 0;
};

}  // namespace vorn
