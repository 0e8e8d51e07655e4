// One whole run in memory, checked to end in one of the program's two ways:
// a normal end with a complete report and start-value file, or an error
// whose message names the file and channel, with no report written and
// START as it was. Any other end aborts, which the fuzzer reports.
#pragma once

#include <string>

namespace fuzz {

void checked_run(const std::string& input, const std::string& data, const std::string& start);

}  // namespace fuzz
