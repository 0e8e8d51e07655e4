// Whole runs on valid designs built from the input bytes, with extreme start
// values and frequencies (see design.h).
#include <cstdint>
#include <string_view>

#include "checked_run.h"
#include "design.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::DesignFiles f = fuzz::design_from(std::string_view(reinterpret_cast<const char*>(data), size));
  fuzz::checked_run(f.input, f.data, f.start);
  return 0;
}
