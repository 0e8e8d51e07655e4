/*
 * Runs the program once on files held in memory and aborts unless the end fits its exit status.
 * The store and state are filled first, one of the two end checks reads them after the run, and
 * both are then copied into the record, so two runs can be compared byte for byte.
 */
#include "checked_run.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "checks.h"
#include "run/driver.h"

namespace fuzz {
namespace {

bool ends_with(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Counts matches that don't overlap; an empty `what` would keep the search at one place forever.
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
  check_error_message(end.error);
  // Looking up START adds an empty entry when the run had none, which equals the empty `start`.
  if (files.files.count("OUTPUT") != 0 || files.files["START"] != start) std::abort();
}

// Keeps raw bytes, so 0 and -0 differ while identical NaN bits match. Cells count from 1, and the
// clamp bounds the copy whatever NCELL a failed run left.
std::string last_evaluation(const vorn::RunState& st) {
  std::string bits(reinterpret_cast<const char*>(&st.GSQ), sizeof st.GSQ);
  const int cells = std::clamp(st.NCELL, 0, vorn::MAXCELL);
  return bits.append(reinterpret_cast<const char*>(st.EXPFRQ + 1), sizeof(double) * cells);
}

}  // namespace

RunRecord checked_run(const std::string& input, const std::string& data, const std::string& start,
                      Evaluation evaluation) {
  vorn::MemoryFiles files;
  files.files["INPUT"] = input;
  files.files["DATA"] = data;
  if (!start.empty()) files.files["START"] = start;
  auto st = std::make_unique<vorn::RunState>();
  st->model_cache.plain = evaluation == Evaluation::plain;
  const vorn::RunOutcome end = vorn::run_vorn(*st, files, nullptr);
  if (end.status == 0) check_normal_end(*st, files);
  else if (end.status == 1) check_failed_end(end, files, start);
  else std::abort();
  return {st->io.console.bytes(), files.files, last_evaluation(*st)};
}

}  // namespace fuzz
