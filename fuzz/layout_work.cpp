/*
 * Bounds a layout's cost by walking its items recursively in floating point, so huge nested repeat
 * counts cannot overflow. The full layout is charged once, then the part from the reversion point
 * once per value.
 */
#include "layout_work.h"

#include <vector>

namespace fuzz {
namespace {

constexpr double kLimit = 1e6;

// Items visited plus columns touched by items[from, to), groups expanded.
double work(const std::vector<vorn::Item>& items, int from, int to) {
  double w = 0;
  for (int k = from; k < to; ++k) {
    const vorn::Item& it = items[static_cast<size_t>(k)];
    switch (it.code) {
      case vorn::Item::Code::Open:
        // A group repeated 3 times whose body costs 10 adds 3 * (2 + 10) = 36.
        w += it.repeat * (2 + work(items, k + 1, it.match));
        k = it.match;
        break;
      case vorn::Item::Code::Literal: w += 1 + static_cast<double>(it.text.size()); break;
      case vorn::Item::Code::Skip: w += 1 + it.width; break;
      default: w += 1 + static_cast<double>(it.repeat) * (it.width + 1); break;
    }
    // A partial sum above the limit already decides the answer.
    if (w > kLimit) return w;
  }
  return w;
}

}  // namespace

bool layout_work_is_small(const vorn::Layout& layout, size_t values) {
  const auto& items = layout.items();
  const int end = static_cast<int>(items.size());
  const double first = work(items, 0, end);
  const double again = work(items, layout.reversion(), end);
  return first + again * static_cast<double>(values) <= kLimit;
}

}  // namespace fuzz
