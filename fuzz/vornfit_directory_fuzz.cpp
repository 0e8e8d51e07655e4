// A fitted directory damaged one file at a time, then a command run on it.
// The first byte picks the file, the second the damage (the file replaced by
// the rest of the input, cut short, a byte changed, the rest inserted, or the
// file removed) and the command (fit, export as JSON or CSV, plot,
// bootstrap). The command may take the directory or refuse it; a refusal
// must be one line, and must leave every file of the directory as it was.
// A signal (a sanitizer's finding) fails as ever.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>

#include <unistd.h>

#include "base/files.h"
#include "commands/bootstrap_command.h"
#include "commands/export_command.h"
#include "commands/fit_command.h"
#include "commands/plot_command.h"
#include "commands/prepare.h"

namespace {

namespace fs = std::filesystem;

const char* const kDamaged[] = {"INPUT",     "DATA",       "cases.csv",     "labels.json", "INPUT.best",
                                "OUTPUT",    "START",      "console",       "estimate.json", "starts.csv",
                                "fit.sha256", "bootstrap.csv", "bootstrap.partial.csv", "prepare.partial"};

// Ratings of 3 raters in 3 categories, from a fixed sequence.
std::string ratings_csv() {
  std::string csv = "A,B,C\n";
  uint32_t x = 12345;
  for (int k = 0; k < 60; ++k) {
    const int level = k % 2 == 0 ? 1 : 3;
    for (int i = 0; i < 3; ++i) {
      x = x * 1103515245u + 12345u;
      const int off = static_cast<int>((x >> 16) % 3) - 1;  // -1, 0 or +1 from the case's level
      csv += std::to_string(std::clamp(level + off, 1, 3)) + (i < 2 ? "," : "\n");
    }
  }
  return csv;
}

// The fitted directory every input starts from, made once.
const fs::path& pristine() {
  static const fs::path dir = [] {
    char name[] = "/tmp/vornfit-directory-fuzz-XXXXXX";
    const fs::path root = ::mkdtemp(name);
    vornfit::write_file((root / "ratings.csv").string(), ratings_csv());
    vornfit::prepare((root / "ratings.csv").string(), (root / "fit").string(), {});
    vornfit::fit_directory((root / "fit").string(), {2, 1, 1}, nullptr);
    return root / "fit";
  }();
  return dir;
}

std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> s;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(e.path(), dir).string();
    s[name] = e.is_regular_file() ? vornfit::read_file(e.path().string()) : std::string("(not a file)");
  }
  return s;
}

void damage(const fs::path& file, unsigned how, const std::string& bytes) {
  const std::string path = file.string();
  std::string now = fs::exists(file) ? vornfit::read_file(path) : std::string();
  const size_t at = bytes.empty() || now.empty() ? 0 : static_cast<unsigned char>(bytes[0]) * now.size() / 256;
  switch (how % 5) {
    case 0: now = bytes; break;
    case 1: now.resize(at); break;
    case 2: if (!now.empty()) now[at] = static_cast<char>(now[at] ^ (bytes.empty() ? 1 : bytes.back() | 1)); break;
    case 3: now.insert(at, bytes); break;
    case 4: fs::remove(file); return;
  }
  vornfit::write_file(path, now);
}

void run_command(unsigned which, const fs::path& dir, const fs::path& outside) {
  const std::string d = dir.string();
  switch (which % 5) {
    case 0: vornfit::fit_directory(d, {2, 1, 3}, nullptr); break;
    case 1: vornfit::export_directory(d, vornfit::ExportForm::json, (outside / "export.json").string()); break;
    case 2: vornfit::export_directory(d, vornfit::ExportForm::csv, ""); break;
    case 3: vornfit::plot_directory(d, (outside / "plot.html").string()); break;
    case 4: vornfit::bootstrap_directory(d, {2, 1, 1}, nullptr); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const fs::path& from = pristine();
  char name[] = "/tmp/vornfit-directory-case-XXXXXX";
  const fs::path root = ::mkdtemp(name);
  const fs::path dir = root / "fit";
  fs::copy(from, dir, fs::copy_options::recursive);
  const std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  damage(dir / kDamaged[data[0] % std::size(kDamaged)], data[1], bytes);
  const auto before = snapshot(dir);
  std::string refused;
  bool was_refused = false;
  try {
    run_command(data[1] / 5, dir, root);
  } catch (const std::exception& e) {
    refused = e.what();
    was_refused = true;
  }
  const bool changed = was_refused && snapshot(dir) != before;
  fs::remove_all(root);
  if (was_refused && (refused.empty() || refused.find('\n') != std::string::npos)) std::abort();
  if (changed) std::abort();
  return 0;
}
