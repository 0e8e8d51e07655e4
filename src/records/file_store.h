// Where a run's files live: the working directory, or files held in memory
// for tests and in-process runs. Files are read whole and replaced whole.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
  // Whether the named file exists, so that a read of one that did not can
  // say it was created.
  virtual bool exists(const std::string& name) const = 0;
  // Replaces the files' contents, in the order given, each as a whole: a
  // reader never sees a partly written file. Throws RunError when one cannot
  // be written, leaving the earlier content of every file in place.
  virtual void save_together(std::span<const SavedFile> files) = 0;
  // Replaces one file's content as a whole, as save_together does.
  void save(const std::string& name, int channel, std::string_view bytes);
};

// Creates a new, empty file beside `name` under a name no one can guess
// beforehand (NAME.tmp and 10 random letters or digits), never through a
// link: whoever can write into the directory cannot plant a link there that
// the bytes would follow. Returns its descriptor, opened for writing, and
// sets `temp` to its name; or -1 with errno set.
int create_temporary(const std::string& name, std::string& temp);

// Files in the working directory. Every file is first written to a temporary
// file in the same directory, and the temporary files are renamed into place
// only when all of them are complete, so a failed write replaces none. Only a
// failing rename, or the end of the process between two renames, leaves the
// files before it replaced and those after it as they were. A file that is
// a device or a FIFO is written in place (renaming over it would replace
// the device by a file); a symbolic link is refused, neither followed nor
// replaced, before any file is written.
class DiskFiles : public FileStore {
 public:
  std::string open_read(const std::string& name, int channel) override;
  bool exists(const std::string& name) const override;
  void save_together(std::span<const SavedFile> files) override;
};

// Files held in memory, by name.
class MemoryFiles : public FileStore {
 public:
  std::string open_read(const std::string& name, int channel) override;
  bool exists(const std::string& name) const override { return files.count(name) > 0; }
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
  bool exists(const std::string& name) const override;
  void save_together(std::span<const SavedFile> files) override;
  void commit();

 private:
  SavedFile* staged(const std::string& name);

  FileStore& target_;
  std::vector<SavedFile> staged_;
};

}  // namespace vorn
