// The whole-run harness's input: INPUT, DATA and START in one byte string,
// separated by "%%%%", with the evaluation limit of INPUT capped so that every
// run takes milliseconds.
#pragma once

#include <string>
#include <string_view>

namespace fuzz {

inline constexpr std::string_view kSeparator = "%%%%";

struct RunFiles {
  std::string input, data, start;
};

// Splits at the first two separators; missing parts are empty files.
RunFiles split_run_input(std::string_view bytes);

// The evaluation limit for a run on `data`: enough for a small design to
// converge and reach its error matrix, fewer where the data make every
// evaluation longer.
int evaluation_cap(const std::string& data);

// The control file with the line that the evaluation limit is read from (the
// first non-blank line from line 2 on, as free format finds it) replaced by
// `cap` unless it plainly holds a number of at most two digits, or no number.
std::string with_capped_limit(const std::string& input, int cap);

}  // namespace fuzz
