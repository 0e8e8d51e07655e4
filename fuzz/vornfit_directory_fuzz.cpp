// A fitted directory damaged one file at a time, then a command run on it.
// Five directories are made once: one the engine fitted (DATA), one of
// cases with identifiers, frequencies and missing ratings that only the
// gradient fitter takes (patterns.csv), one with covariates of class
// membership (a number and a factor), one of groups and one of the latent
// trait; each has been exported, and those that bootstrap have been
// bootstrapped and hold the journal of a stopped bootstrap. The first byte
// picks the directory and its file, the second the damage (the file
// replaced by the rest of the input, cut short, a byte changed, the rest
// inserted, or the file removed) and the command (fit, export as JSON or
// CSV, plot, bootstrap resumed from the journal, or compare writing its
// table over the damaged file). The command may take the directory or
// refuse it; a refusal must be one line, and must leave every file of the
// directory as it was. A signal (a sanitizer's finding) fails as ever.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <system_error>

#include <sys/wait.h>
#include <unistd.h>

#include "base/files.h"
#include "commands/bootstrap_command.h"
#include "commands/compare.h"
#include "commands/export_command.h"
#include "commands/fit_command.h"
#include "commands/plot_command.h"
#include "commands/prepare.h"

namespace {

namespace fs = std::filesystem;

// The files damaged; the data file is DATA or patterns.csv, whichever the
// directory has.
const char* const kDamaged[] = {"INPUT",         "data",          "cases.csv",  "labels.json",
                                "INPUT.best",    "OUTPUT",        "START",      "console",
                                "estimate.json", "starts.csv",    "fit.sha256", "bootstrap.csv",
                                "bootstrap.partial.csv", "prepare.partial", "tables/fit.csv", "tables/cases.csv",
                                "covariates.csv", "groups.csv", "analysis.bin"};
enum Kind : size_t { kEngine, kMissing, kCovariates, kGroups, kTrait, kDirectories };
constexpr unsigned kCommands = 6;

const vornfit::BootstrapOptions kResumed{4, 1, 1, 1, vornfit::Method::lbfgs, true};

// Ratings of 3 raters in 3 categories, from a fixed sequence; of kMissing,
// with an identifier and a frequency per row and some ratings missing; of
// kCovariates and kGroups, with a number and a site per row.
std::string ratings_csv(size_t kind) {
  const bool missing = kind == kMissing, extra = kind == kCovariates || kind == kGroups;
  std::string csv = missing ? "id,n,A,B,C\n" : extra ? "x,site,A,B,C\n" : "A,B,C\n";
  uint32_t x = 12345;
  for (int k = 0; k < 60; ++k) {
    const int level = k % 2 == 0 ? 1 : 3;
    if (missing) csv += "c" + std::to_string(k) + "," + std::to_string(k % 3) + ",";
    if (extra) csv += std::to_string(k % 5) + "," + (k % 3 == 0 ? "north" : "south") + ",";
    for (int i = 0; i < 3; ++i) {
      x = x * 1103515245u + 12345u;
      const int off = static_cast<int>((x >> 16) % 3) - 1;  // -1, 0 or +1 from the case's level
      const bool gone = missing && i == k % 7;
      csv += (gone ? std::string() : std::to_string(std::clamp(level + off, 1, 3))) + (i < 2 ? "," : "\n");
    }
  }
  return csv;
}

// The journal of a bootstrap of kResumed stopped after two replicates: a
// child runs it and ends without a word once they are done.
void stopped_bootstrap(const std::string& dir) {
  vornfit::BootstrapOptions o = kResumed;
  o.resume = false;
  const pid_t pid = ::fork();
  if (pid == 0) {
    vornfit::bootstrap_directory(dir, o, [](int done, int) {
      if (done >= 2) ::_exit(0);
    });
    ::_exit(1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!fs::exists(fs::path(dir) / "bootstrap.partial.csv")) std::abort();
}

// The fitted directories every input starts from, made once.
const fs::path& pristine(size_t which) {
  static const std::vector<fs::path> dirs = [] {
    char name[] = "/tmp/vornfit-directory-fuzz-XXXXXX";
    const fs::path root = ::mkdtemp(name);
    std::vector<fs::path> made;
    for (size_t k = 0; k < kDirectories; ++k) {
      const fs::path csv = root / ("ratings" + std::to_string(k) + ".csv");
      const fs::path dir = root / ("fit" + std::to_string(k));
      vornfit::write_file(csv.string(), ratings_csv(k));
      vornfit::PrepareOptions o{{}, {2}, ""};
      if (k == kMissing) {
        o.ratings.id = "id";
        o.ratings.weights = "n";
      }
      if (k == kCovariates || k == kGroups) o.ratings.columns = {"A", "B", "C"};
      if (k == kCovariates) o.ratings.covariates = {"x", "site"};
      if (k == kGroups) o.ratings.group = "site";
      if (k == kTrait) o.model = {0, vornfit::ThresholdModel::per_rater, false, false, true};
      vornfit::prepare(csv.string(), dir.string(), o);
      vornfit::fit_directory(dir.string(), {2, 1, 1}, nullptr);
      if (k != kGroups && k != kTrait) vornfit::bootstrap_directory(dir.string(), {2, 1, 1}, nullptr);
      vornfit::export_directory(dir.string(), vornfit::ExportForm::csv, "");
      if (k != kGroups && k != kTrait) stopped_bootstrap(dir.string());
      made.push_back(dir);
    }
    return made;
  }();
  return dirs[which];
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

// The ratings a directory was prepared from, beside it.
std::string ratings_of(const fs::path& dir) {
  return (dir.parent_path() / ("ratings" + dir.filename().string().substr(3) + ".csv")).string();
}

void run_command(unsigned which, const fs::path& dir, const fs::path& damaged, const fs::path& outside) {
  const std::string d = dir.string();
  switch (which % kCommands) {
    case 0: vornfit::fit_directory(d, {2, 1, 3}, nullptr); break;
    case 1: vornfit::export_directory(d, vornfit::ExportForm::json, (outside / "export.json").string()); break;
    case 2: vornfit::export_directory(d, vornfit::ExportForm::csv, ""); break;
    case 3: vornfit::plot_directory(d, (outside / "plot.html").string()); break;
    case 4: vornfit::bootstrap_directory(d, kResumed, nullptr); break;
    case 5: {
      vornfit::CompareOptions o;
      o.grid = vornfit::parse_grid("2", "per-rater", "free", "normal");
      o.fit = {1, 1, 1};
      o.ratings.columns = {"A", "B", "C"};
      o.csv_path = damaged.string();
      o.csv_path_given = true;
      vornfit::compare(ratings_of(dir), o, nullptr);
      break;
    }
  }
}

// fs::copy, again while a signal (libFuzzer's timer) interrupts it, which
// it does not retry itself.
void copy_through_signals(const fs::path& from, const fs::path& to, fs::copy_options how = fs::copy_options::none) {
  for (;;) {
    std::error_code e;
    fs::copy(from, to, how | fs::copy_options::overwrite_existing, e);
    if (!e) return;
    if (e != std::errc::interrupted) throw fs::filesystem_error("cannot copy", from, to, e);
  }
}

}  // namespace

// The directories are made before the first input, whose time they would
// otherwise take.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pristine(0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t which = data[0] / std::size(kDamaged) % kDirectories;
  const fs::path& from = pristine(which);
  char name[] = "/tmp/vornfit-directory-case-XXXXXX";
  const fs::path root = ::mkdtemp(name);
  const fs::path dir = root / from.filename();
  copy_through_signals(from, dir, fs::copy_options::recursive);
  copy_through_signals(ratings_of(from), ratings_of(dir));
  std::string file = kDamaged[data[0] % std::size(kDamaged)];
  if (file == "data") file = fs::exists(dir / "DATA") ? "DATA" : "patterns.csv";
  const std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  damage(dir / file, data[1], bytes);
  const auto before = snapshot(dir);
  std::string refused;
  bool was_refused = false;
  try {
    run_command(data[1] / 5, dir, dir / file, root);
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
