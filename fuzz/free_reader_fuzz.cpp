// Random bytes as a data file, read by free-format statements until the file
// ends: the first input byte chooses how many variables each statement has
// (1 to 8) and which of them are integers.
#include <cstdint>
#include <string>
#include <vector>

#include "checks.h"
#include "records/reader.h"
#include "records/run_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned shape = data[0];
  vorn::InputFile in("DATA", 1, std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  const size_t count = 1 + (shape & 7);
  std::vector<int32_t> ints(count);
  std::vector<double> reals(count);
  std::vector<vorn::Target> targets;
  for (size_t k = 0; k < count; ++k) {
    if ((shape >> (3 + k % 5)) & 1) targets.emplace_back(ints[k]);
    else targets.emplace_back(reals[k]);
  }
  try {
    // Every statement reads at least one line, so the loop ends at the end of the file.
    for (;;) vorn::read_free(in, targets);
  } catch (const vorn::RunError& e) {
    fuzz::check_error_message(e.what());
  }
  return 0;
}
