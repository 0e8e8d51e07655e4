#include "model/pattern_tree.h"

#include <algorithm>
#include <vector>

namespace vorn {
namespace {

void add_node(ObjectiveCache::Tree& tree, int32_t parent, int32_t category) {
  tree.parent.push_back(parent);
  tree.category.push_back(category);
}

// Repeats the level's last node up to `size` nodes from the level's start
// (an empty level gets nodes below the first node of the level before).
void pad_level(ObjectiveCache::Tree& tree, int k, int32_t size) {
  const int32_t start = tree.level_start[k];
  if ((int32_t)tree.parent.size() == start) add_node(tree, k > 0 ? tree.level_start[k - 1] : -1, 1);
  while ((int32_t)tree.parent.size() < start + size) add_node(tree, tree.parent.back(), tree.category.back());
}

// The per-node and per-block entries that follow from parent and category.
void derive_entries(ObjectiveCache::Tree& tree, int NITEM) {
  tree.nodes = (int32_t)tree.parent.size();
  tree.pcond_entry.resize(tree.nodes);
  tree.pick.resize(2 * (size_t)tree.nodes);
  tree.parent_base.assign(tree.nodes / kLaneWidth, 0);
  tree.parent_pick.assign(2 * (size_t)tree.nodes, 0);
  tree.parent_shift.assign(tree.nodes, 0);
  tree.category_bit.resize(tree.nodes);
  for (int k = 0; k < NITEM; ++k)
    for (int32_t n = tree.level_start[k]; n < tree.level_start[k + 1]; ++n) {
      const int32_t j = tree.category[n] - 1;
      tree.pcond_entry[n] = pcond_index(k + 1, 0, j + 1);
      tree.pick[2 * n] = 2 * (j % kLaneWidth);
      tree.pick[2 * n + 1] = (int32_t)((uint32_t)(2 * (j % kLaneWidth) + 1) | (j >= kLaneWidth ? 0x80000000u : 0u));
      tree.category_bit[n] = (uint16_t)(1u << tree.category[n]);
      if (k == 0) continue;
      const int32_t base = tree.parent[n / kLaneWidth * kLaneWidth];
      tree.parent_base[n / kLaneWidth] = base;
      tree.parent_shift[n] = (uint8_t)(8 * (tree.parent[n] - base));
      tree.parent_pick[2 * n] = 2 * (tree.parent[n] - base);
      tree.parent_pick[2 * n + 1] = 2 * (tree.parent[n] - base) + 1;
    }
  tree.first_child.assign(tree.nodes, 0);
  for (int k = 0; k + 1 < NITEM; ++k) {
    int32_t m = tree.level_start[k + 1];
    for (int32_t n = tree.level_start[k]; n < tree.level_start[k + 1]; ++n) {
      while (m < tree.level_start[k + 2] && tree.parent[m] < n) ++m;
      tree.first_child[n] = m;
    }
  }
  tree.node_changed.assign(tree.nodes, 1);
  tree.block_changed.assign(tree.nodes / kLaneWidth, 1);
  tree.changed_blocks.assign(tree.nodes / kLaneWidth, 0);
  tree.changed_start.assign(NITEM + 1, 0);
  list_changed_blocks(tree, NITEM, 0);
}

}  // namespace

// Every block's number is written, and the count moves past the marked
// ones only, which keeps the loop free of a branch per flag. (The level's
// bounds are read once: the stores to the list might alias them, and the
// compiler would read them again for every block.)
void list_changed_blocks(ObjectiveCache::Tree& tree, int NITEM, int kmin) {
  std::fill(tree.changed_start.begin(), tree.changed_start.begin() + kmin + 1, 0);
  const uint8_t* flag = tree.block_changed.data();
  int32_t* list = tree.changed_blocks.data();
  int32_t count = 0;
  for (int k = kmin; k < NITEM; ++k) {
    tree.changed_start[k] = count;
    const int32_t first = tree.level_start[k] / kLaneWidth, end = tree.level_start[k + 1] / kLaneWidth;
    for (int32_t b = first; b < end; ++b) {
      list[count] = b - first;
      count += flag[b];
    }
  }
  tree.changed_start[NITEM] = count;
}

void build_pattern_tree(const RunState& st, ObjectiveCache& cache) {
  ObjectiveCache::Tree& tree = cache.tree;
  tree.level_start.assign(st.NITEM + 1, 0);
  tree.parent.clear();
  tree.category.clear();
  // node_of[q]: the node of cell cells[q] at the level last built.
  std::vector<int32_t> node_of(cache.lanes, -1);
  for (int k = 0; k < st.NITEM; ++k) {
    const int32_t start = (int32_t)tree.parent.size();
    tree.level_start[k] = start;
    if (k == st.NITEM - 1) {
      for (int q = 0; q < cache.lanes; ++q) add_node(tree, node_of[q], st.PATT[cache.cells[q]][k + 1]);
      break;
    }
    for (int q = 0; q < cache.lanes; ++q) {
      const int32_t category = st.PATT[cache.cells[q]][k + 1];
      const bool same = q > 0 && node_of[q] == tree.parent.back() && category == tree.category.back() &&
                        (int32_t)tree.parent.size() > start;
      const int32_t parent = node_of[q];
      if (!same) add_node(tree, parent, category);
      node_of[q] = (int32_t)tree.parent.size() - 1;
    }
    const int32_t count = (int32_t)tree.parent.size() - start;
    pad_level(tree, k, whole_blocks(count) + kLaneWidth);
  }
  tree.level_start[st.NITEM] = (int32_t)tree.parent.size();
  derive_entries(tree, st.NITEM);
}

}  // namespace vorn
