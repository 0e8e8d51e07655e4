// Whole runs on random (INPUT, DATA, START) triples held in memory, the
// evaluation limit capped so that each takes milliseconds.
#include <cstdint>
#include <string_view>

#include "checked_run.h"
#include "run_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::RunFiles in = fuzz::split_run_input(std::string_view(reinterpret_cast<const char*>(data), size));
  fuzz::checked_run(fuzz::with_capped_limit(in.input, fuzz::evaluation_cap(in.data)), in.data, in.start);
  return 0;
}
