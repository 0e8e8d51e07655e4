// One whole run in memory, checked to end in one of the program's two ways:
// a normal end with a complete report and start-value file, or an error
// whose message names the file and channel, with no report written and
// START as it was. Any other end aborts, which the fuzzer reports.
#pragma once

#include <map>
#include <string>

namespace fuzz {

// How the objective evaluates: the fast way the program runs, or the plain
// reference way, which must give the same bits.
enum class Evaluation { fast, plain };

// What a run left behind: its console bytes, every file of its store and
// the bits of the last evaluation's chi-square and expected frequencies,
// which the console shows only to eight decimals.
struct RunRecord {
  std::string console;
  std::map<std::string, std::string> files;
  std::string last_evaluation;
  bool operator==(const RunRecord&) const = default;
};

RunRecord checked_run(const std::string& input, const std::string& data, const std::string& start,
                      Evaluation evaluation = Evaluation::fast);

}  // namespace fuzz
