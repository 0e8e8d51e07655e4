// Helpers of the vornfit tests: whole files and scratch directories.
#pragma once

#include <filesystem>
#include <string>

#include "base/files.h"
#include "base/tool_error.h"

namespace vornfit::testing {

inline std::string fixture(const std::string& name) { return std::string(VORNFIT_FIXTURES) + "/" + name; }
inline std::string carcinoma_csv() { return std::string(VORNFIT_EXAMPLES) + "/carcinoma.csv"; }
inline std::string reference_case(const std::string& name) { return std::string(VORN_E2E) + "/" + name; }

// Ten binary raters, 999 of their 1024 patterns 10 times each: the
// engine's list holds the data, but a replicate of its 9990 cases drawn from
// a fit meets more than the engine's 1000 patterns.
inline std::string many_patterns_csv() {
  std::string s = "a,b,c,d,e,f,g,h,i,j\n";
  for (int p = 0; p < 999; ++p)
    for (int n = 0; n < 10; ++n)
      for (int i = 9; i >= 0; --i) s += std::string(1, static_cast<char>('1' + ((p >> i) & 1))) + (i ? "," : "\n");
  return s;
}

// The message of the ToolError that f() throws; empty when it throws none.
template <class F>
std::string error_of(F f) {
  try {
    f();
  } catch (const ToolError& e) {
    return e.what();
  }
  return "";
}

// A fresh directory under the system's temporary directory, removed with
// its contents when the object goes.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vornfit-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~ScratchDir() { std::filesystem::remove_all(path_); }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string path(const std::string& name = "") const { return name.empty() ? path_ : path_in(path_, name); }

 private:
  std::string path_;
};

}  // namespace vornfit::testing
