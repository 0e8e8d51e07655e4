// A bound on the work of one write or read statement through a layout. The
// program's own layouts are small constants; a random one can nest repeat
// counts of 100000 into a statement of 10^15 items, which is no layout the
// program holds, so the harnesses skip such layouts instead of timing out.
#pragma once

#include <cstddef>

#include "records/layout.h"

namespace fuzz {

// True when every pass through the layout visits and writes at most about a
// million items and columns, over as many passes as `values` can make.
bool layout_work_is_small(const vorn::Layout& layout, size_t values);

}  // namespace fuzz
