// The files of a run. A FileStore stands for the working directory (or an
// in-memory set of files in tests and in-process runs); the channels read and
// write whole files through it.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/layout.h"
#include "records/value.h"

namespace vorn {

// The new content of one file.
struct SavedFile {
  std::string name;
  int channel;
  std::string bytes;
};

class FileStore {
 public:
  virtual ~FileStore() = default;
  // The whole content of the named file. A missing file is created empty,
  // as opening it would. Throws RunError when it cannot be read.
  virtual std::string open_read(const std::string& name, int channel) = 0;
  // Replaces the files' contents, in the order given, each as a whole: a
  // reader never sees a partly written file. Throws RunError when one cannot
  // be written, leaving the earlier content of every file in place.
  virtual void save_together(std::span<const SavedFile> files) = 0;
  // Replaces one file's content as a whole, as save_together does.
  void save(const std::string& name, int channel, std::string_view bytes);
};

// Files in the working directory. Every file is first written to a temporary
// file in the same directory, and the temporary files are renamed into place
// only when all of them are complete, so a failed write replaces none. Only a
// failing rename, or the end of the process between two renames, leaves the
// files before it replaced and those after it as they were.
class DiskFiles : public FileStore {
 public:
  std::string open_read(const std::string& name, int channel) override;
  void save_together(std::span<const SavedFile> files) override;
};

// Files held in memory, by name.
class MemoryFiles : public FileStore {
 public:
  std::string open_read(const std::string& name, int channel) override;
  void save_together(std::span<const SavedFile> files) override;

  std::map<std::string, std::string> files;
};

// A store that keeps the files saved through it until commit() hands them,
// in the order of their first save, to the store beneath in one
// save_together, so that a run which fails or is killed before its end
// replaces none of its files. Reads see the files saved so far.
class StagedFiles : public FileStore {
 public:
  explicit StagedFiles(FileStore& target) : target_(target) {}

  std::string open_read(const std::string& name, int channel) override;
  void save_together(std::span<const SavedFile> files) override;
  void commit();

 private:
  SavedFile* staged(const std::string& name);

  FileStore& target_;
  std::vector<SavedFile> staged_;
};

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

// A file open for reading, line by line. A line ends at a carriage return and
// line feed, a lone carriage return or a lone line feed.
class InputFile {
 public:
  InputFile() = default;
  InputFile(std::string name, int channel, std::string bytes)
      : name_(std::move(name)), channel_(channel), bytes_(std::move(bytes)) {}

  // The next line, without its end; false at the end of the file.
  bool next_line(std::string_view& line);
  // Number of the line last returned (1-based; 0 before the first).
  int record() const { return record_; }
  const std::string& name() const { return name_; }
  int channel() const { return channel_; }
  // Ends the run with an error that names this file, its current line and channel.
  [[noreturn]] void fail(const std::string& problem) const;
  // Ends the run because the file ended where another line was needed.
  [[noreturn]] void fail_at_end() const;

 private:
  std::string name_;
  int channel_ = 0;
  std::string bytes_;
  size_t pos_ = 0;
  int record_ = 0;
};

// The channels of a run.
struct Channels {
  FileStore* store = nullptr;
  InputFile input;    // 5: INPUT
  InputFile data;     // 1: DATA
  RecordFile output;  // 2: OUTPUT
  Console console;    // 6
};

}  // namespace vorn
