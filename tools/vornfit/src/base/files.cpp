#include "base/files.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include <unistd.h>

#include "base/tool_error.h"
#include "records/channels.h"
#include "records/run_error.h"

namespace vornfit {
namespace {

std::atomic<bool> this_process_writes{true};

std::string system_reason() { return std::strerror(errno); }

// The file opened for reading, or nothing when it does not exist.
std::optional<std::ifstream> open_input(const std::string& path) {
  if (std::filesystem::is_directory(path)) throw ToolError(path + ": is a directory, not a file");
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (!std::filesystem::exists(path)) return std::nullopt;
    throw ToolError(path + ": cannot be read: " + system_reason());
  }
  return in;
}

}  // namespace

std::optional<std::string> read_file_if_present(const std::string& path) {
  std::optional<std::ifstream> in = open_input(path);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in->rdbuf();
  if (in->bad()) throw ToolError(path + ": cannot be read: " + system_reason());
  return std::move(bytes).str();
}

void read_file_in_pieces(const std::string& path, const std::function<void(std::string_view)>& each) {
  std::optional<std::ifstream> in = open_input(path);
  if (!in) throw ToolError(path + ": no such file");
  std::vector<char> piece(size_t{1} << 20);
  while (in->read(piece.data(), static_cast<std::streamsize>(piece.size())) || in->gcount() > 0)
    each({piece.data(), static_cast<size_t>(in->gcount())});
  if (in->bad()) throw ToolError(path + ": cannot be read: " + system_reason());
}

std::string read_file(const std::string& path) {
  std::optional<std::string> bytes = read_file_if_present(path);
  if (!bytes) throw ToolError(path + ": no such file");
  return *std::move(bytes);
}

void set_this_process_writes(bool writes) { this_process_writes = writes; }

// A file is replaced by renaming a temporary beside it, so it can be written
// when its directory can.
void check_writable(const std::string& path) {
  if (std::filesystem::is_directory(path)) throw ToolError(path + ": cannot be written: it is a directory");
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  const std::string dir = parent.empty() ? "." : parent.string();
  if (::access(dir.c_str(), W_OK | X_OK) != 0) throw ToolError(path + ": cannot be written: " + system_reason());
}

// The engine's own writer replaces files through temporaries beside them.
void write_file(const std::string& path, std::string_view bytes) {
  check_writable(path);
  if (!this_process_writes) return;
  const vorn::SavedFile file{path, 0, std::string(bytes)};
  try {
    vorn::DiskFiles().save_together({&file, 1});
  } catch (const vorn::RunError& e) {
    throw ToolError(path + ": cannot be written (" + e.what() + ")");
  }
}

void write_files(const std::string& dir, const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<vorn::SavedFile> saved;
  for (const auto& [name, bytes] : files) {
    check_writable(path_in(dir, name));
    saved.push_back({path_in(dir, name), 0, bytes});
  }
  if (!this_process_writes) return;
  try {
    vorn::DiskFiles().save_together(saved);
  } catch (const vorn::RunError& e) {
    throw ToolError(dir + ": cannot write the files of the fit (" + e.file() + ")");
  }
}

// The temporary is named as the engine's writer names its own.
FileWriter::FileWriter(std::string path) : path_(std::move(path)), temp_(path_ + ".tmp" + std::to_string(::getpid())) {
  check_writable(path_);
  out_ = std::fopen(temp_.c_str(), "wb");
  if (out_ == nullptr) throw ToolError(path_ + ": cannot be written: " + system_reason());
}

FileWriter::~FileWriter() {
  if (out_ == nullptr) return;
  std::fclose(out_);
  std::remove(temp_.c_str());
}

void FileWriter::write(std::string_view bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size())
    throw ToolError(path_ + ": cannot be written: " + system_reason());
}

void FileWriter::commit() {
  std::FILE* out = std::exchange(out_, nullptr);
  bool done = std::fflush(out) == 0 && ::fsync(::fileno(out)) == 0;
  done = std::fclose(out) == 0 && done;
  if (done && std::rename(temp_.c_str(), path_.c_str()) == 0) return;
  const std::string reason = system_reason();
  std::remove(temp_.c_str());
  throw ToolError(path_ + ": cannot be written: " + reason);
}

void make_directory(const std::string& path) {
  if (!this_process_writes) return;
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) throw ToolError(path + ": cannot create the directory: " + ec.message());
}

void remove_file(const std::string& path) {
  if (!this_process_writes) return;
  std::error_code ec;
  std::filesystem::remove(path, ec);
  if (ec) throw ToolError(path + ": cannot be removed: " + ec.message());
}

std::string path_in(const std::string& dir, const std::string& name) {
  return (std::filesystem::path(dir) / name).string();
}

}  // namespace vornfit
