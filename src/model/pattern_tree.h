// Builds the pattern tree of an ObjectiveCache from the computed cells.
#pragma once

#include <span>

#include "state/objective_cache.h"
#include "state/run_state.h"

namespace vorn {

// Lays out cache.tree for cache.cells (ordered by pattern, padded to
// cache.lanes) and the patterns PATT of the state.
void build_pattern_tree(const RunState& st, ObjectiveCache& cache);

// The last level's block flags: per block of four entries of `cells`.
inline const uint8_t* cell_blocks_changed(const ObjectiveCache& cache) {
  return cache.tree.block_changed.data() + cache.tree.level_start[cache.NITEM - 1] / 4;
}

// Lists the blocks marked in tree.block_changed, level by level from level
// kmin on; the levels before it get empty lists (no class recomputes them).
void list_changed_blocks(ObjectiveCache::Tree& tree, int NITEM, int kmin);

// The changed blocks of level k, numbered within the level.
inline std::span<const int32_t> changed_blocks(const ObjectiveCache::Tree& tree, int k) {
  return {tree.changed_blocks.data() + tree.changed_start[k], tree.changed_blocks.data() + tree.changed_start[k + 1]};
}

// The changed blocks of the last level: block b holds entries 4b..4b+3 of `cells`.
inline std::span<const int32_t> changed_cell_blocks(const ObjectiveCache& cache) {
  return changed_blocks(cache.tree, cache.NITEM - 1);
}

}  // namespace vorn
