// Whole runs on random (INPUT, DATA, START) triples held in memory. Each run
// must end in one of the program's two ways: a normal end with a complete
// report and start-value file, or an error whose message names the file and
// channel, with the earlier START as it was and no report written.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "checks.h"
#include "run/driver.h"
#include "run_input.h"

namespace {

bool ends_with(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

size_t count_of(const std::string& s, std::string_view what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + what.size())) ++n;
  return n;
}

void check_normal_end(const vorn::RunState& st, vorn::MemoryFiles& files) {
  const std::string& output = files.files["OUTPUT"];
  const std::string& start = files.files["START"];
  const std::string& console = st.io.console.bytes();
  if (output.rfind("VORN -- Ostervane\r\nVersion 1.0\r\n", 0) != 0 || !ends_with(output, "\r\n")) std::abort();
  if (count_of(start, "\r\n") != static_cast<size_t>(st.NPARM) || !ends_with(start, "\r\n")) std::abort();
  if (!ends_with(console, "Convergence reached\r\n") && !ends_with(console, "Convergence not reached\r\n"))
    std::abort();
}

void check_failed_end(const vorn::RunOutcome& end, vorn::MemoryFiles& files, const std::string& start) {
  fuzz::check_error_message(end.error);
  if (files.files.count("OUTPUT") != 0 || files.files["START"] != start) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::RunFiles in = fuzz::split_run_input(std::string_view(reinterpret_cast<const char*>(data), size));
  vorn::MemoryFiles files;
  files.files["INPUT"] = fuzz::with_capped_limit(in.input, fuzz::evaluation_cap(in.data));
  files.files["DATA"] = in.data;
  if (!in.start.empty()) files.files["START"] = in.start;
  auto st = std::make_unique<vorn::RunState>();
  const vorn::RunOutcome end = vorn::run_vorn(*st, files, nullptr);
  if (end.status == 0) check_normal_end(*st, files);
  else if (end.status == 1) check_failed_end(end, files, in.start);
  else std::abort();
  return 0;
}
