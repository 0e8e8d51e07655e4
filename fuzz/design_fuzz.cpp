// Whole runs on valid designs built from the input bytes, with extreme start
// values and frequencies (see design.h), each run twice: with the fast
// objective and with the plain one. Both must leave the same console bytes
// and files, which makes the harness a differential test of the fast
// evaluation on designs and values nobody chose.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "checked_run.h"
#include "design.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::DesignFiles f = fuzz::design_from(std::string_view(reinterpret_cast<const char*>(data), size));
  const fuzz::RunRecord fast = fuzz::checked_run(f.input, f.data, f.start, fuzz::Evaluation::fast);
  const fuzz::RunRecord plain = fuzz::checked_run(f.input, f.data, f.start, fuzz::Evaluation::plain);
  if (!(fast == plain)) std::abort();
  return 0;
}
