// The walk over a layout that a write statement and a fixed-field read
// statement share: repeat groups, counts before value items, the end of the
// statement at a value item once the values are used up, and the new start
// at the last outermost group when values remain at the layout's end.
#pragma once

#include <cstddef>

#include "records/group_stack.h"
#include "records/layout.h"

namespace vorn {

// Walks `layout` for one statement over `count` values, calling on v:
//   value(item, k)  for the k-th value (from 0) under a value item;
//   literal(item), skip(item), slash()  as those items are met;
//   revert()        when values remain at the layout's end and the walk
//                   starts again from the layout's resumption point;
//   unused_pass()   (must not return) when a pass from the resumption point
//                   took no value, which would otherwise loop for ever;
//   too_deep()      (must not return) when groups nest beyond GroupStack.
// Returns once the values are used up, at the next value item or at the
// layout's end.
template <class Visitor>
void walk_layout(const Layout& layout, size_t count, Visitor& v) {
  const std::vector<Item>& items = layout.items();
  const int end = static_cast<int>(items.size());
  GroupStack groups;
  size_t next = 0;
  bool used_in_pass = false;  // a value was taken since the layout last (re)started
  int pos = 0;
  for (;;) {
    if (pos == end) {
      if (next == count) return;
      if (!used_in_pass) v.unused_pass();
      v.revert();
      used_in_pass = false;
      groups.clear();
      pos = layout.reversion();
      continue;
    }
    const Item& it = items[static_cast<size_t>(pos)];
    switch (it.code) {
      case Item::Code::Open:
        if (!groups.enter(pos, it.repeat)) v.too_deep();
        ++pos;
        break;
      case Item::Code::Close:
        pos = groups.after_close(pos);
        break;
      case Item::Code::Skip:
        v.skip(it);
        ++pos;
        break;
      case Item::Code::Literal:
        v.literal(it);
        ++pos;
        break;
      case Item::Code::Slash:
        v.slash();
        ++pos;
        break;
      default:  // a value item, possibly repeated
        for (int r = 0; r < it.repeat; ++r) {
          if (next == count) return;
          v.value(it, next++);
          used_in_pass = true;
        }
        ++pos;
        break;
    }
  }
}

}  // namespace vorn
