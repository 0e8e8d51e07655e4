// Random bytes as a control file, read by fixed-field statements until the
// file ends: the first input byte chooses the layout (the program's own
// title, switch and start-value reads, or wider ones with groups, slashes and
// re-use) and which variable kinds the statement fills.
#include <cstdint>
#include <string>
#include <vector>

#include "checks.h"
#include "records/reader.h"
#include "records/run_error.h"

namespace {

const vorn::Layout& layout_for(unsigned choice) {
  static const vorn::Layout kLayouts[] = {
      vorn::Layout("(20A4)"),          vorn::Layout("(I4)"),
      vorn::Layout("(E10.2)"),         vorn::Layout("(2I3, 1X, F8.3, A4)"),
      vorn::Layout("(I2, /, 3E6.1)"),  vorn::Layout("(2(I1, 1X), (E4.0))"),
      vorn::Layout("(A10, D12.4, I9)"), vorn::Layout("(3X, \"ab\", I5)"),
  };
  return kLayouts[choice % (sizeof kLayouts / sizeof kLayouts[0])];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned shape = data[0];
  vorn::InputFile in("INPUT", 5, std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  const vorn::Layout& layout = layout_for(shape & 7);
  const size_t count = 1 + (shape >> 3 & 31) % 20;
  std::vector<int32_t> ints(count);
  std::vector<double> reals(count);
  std::vector<vorn::TextCell> cells(count);
  std::vector<vorn::Target> targets;
  // Kinds follow the layout's items for most shapes; mismatches are errors to be reported too.
  size_t k = 0;
  for (const vorn::Item& it : layout.items()) {
    if (!it.takes_value()) continue;
    for (int r = 0; r < it.repeat && k < count; ++r, ++k) {
      if (it.code == vorn::Item::Code::Text) targets.emplace_back(cells[k]);
      else if (it.code == vorn::Item::Code::Int && (shape & 0x80) == 0) targets.emplace_back(ints[k]);
      else targets.emplace_back(reals[k]);
    }
  }
  for (; k < count; ++k) targets.emplace_back(reals[k]);
  try {
    for (;;) vorn::read_fixed(in, layout, targets);
  } catch (const vorn::RunError& e) {
    fuzz::check_error_message(e.what());
  }
  return 0;
}
