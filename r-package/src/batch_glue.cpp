// vorn_batch(): the batch program on the files of a directory, read and
// written by the program's own store of files, so that the run sees every
// byte (R's strings stop at a NUL) and its OUTPUT and START are replaced as
// the program replaces them: whole, never through a link, or not at all
// with the system's reason.
#include <Rcpp.h>

#include <map>
#include <string>
#include <vector>

#include "records/file_store.h"
#include "run/engine.h"

namespace {

// The channels the program reads and writes its files on.
struct Channel {
  const char* name;
  int number;
};
constexpr Channel kRead[] = {{"INPUT", 5}, {"DATA", 1}, {"START", 3}};
constexpr Channel kWritten[] = {{"START", 3}, {"OUTPUT", 2}};  // in the program's order

std::string path_of(const std::string& dir, const char* name) { return dir + "/" + name; }

// A file as R text, or as raw bytes when it holds a NUL.
SEXP r_bytes(const std::string& bytes) {
  if (bytes.find('\0') == std::string::npos) return Rcpp::wrap(bytes);
  Rcpp::RawVector raw(bytes.size());
  std::copy(bytes.begin(), bytes.end(), raw.begin());
  return raw;
}

}  // namespace

// Returns the files after the run and its console bytes; a failed run, read
// or write is an error with the program's own message.
// [[Rcpp::export]]
Rcpp::List vorn_batch_cpp(std::string dir) {
  vorn::DiskFiles disk;
  std::map<std::string, std::string> store;
  for (const Channel& c : kRead)
    if (disk.exists(path_of(dir, c.name))) store[c.name] = disk.open_read(path_of(dir, c.name), c.number);
  const vorn::EngineRun end = vorn::run_engine(std::move(store));
  if (end.status != 0) throw std::runtime_error(end.error);
  std::vector<vorn::SavedFile> saved;
  for (const Channel& c : kWritten)
    if (const auto f = end.files.find(c.name); f != end.files.end()) saved.push_back({path_of(dir, c.name), c.number, f->second});
  disk.save_together(saved);
  Rcpp::List out;
  for (const auto& [name, bytes] : end.files) out[name] = r_bytes(bytes);
  out["console"] = r_bytes(end.console);
  return out;
}
