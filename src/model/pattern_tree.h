// Builds the pattern tree of an ObjectiveCache from the computed cells.
#pragma once

#include "model/objective_cache.h"
#include "run/run_state.h"

namespace vorn {

// Lays out cache.tree for cache.cells (ordered by pattern, padded to
// cache.lanes) and the patterns PATT of the state.
void build_pattern_tree(const RunState& st, ObjectiveCache& cache);

// The last level's block flags: per block of four entries of `cells`.
inline const uint8_t* cell_blocks_changed(const ObjectiveCache& cache) {
  return cache.tree.block_changed.data() + cache.tree.level_start[cache.NITEM - 1] / 4;
}

}  // namespace vorn
