// The loops of the objective over the pattern tree and the computed cells
// of an ObjectiveCache: each class's running products through the items,
// and the expected frequencies from them. Only the blocks marked in
// cache.tree.block_changed are computed. The four-lane versions need AVX2
// and FMA (fast_lanes_available()); the portable ones compute the same
// bits with the extended-precision step.
#pragma once

#include "state/objective_cache.h"
#include "state/run_state.h"

namespace vorn {

// For every class c with first[c] <= NITEM (indexed from 1 like the
// state): the products of its nodes from item first[c] on (tree level
// first[c] - 1), each from its parent's or, at the first level, from CPROB,
// stored in cache.prefix. Classes with first[c] = NITEM + 1 keep their
// products.
void class_products_lanes(const RunState& st, ObjectiveCache& cache, const int* first);
void class_products_portable(const RunState& st, ObjectiveCache& cache, const int* first);

// cache.expected[q] = TOTFRQ * (sum over classes of the product after the
// last item), raised to EXPMIN when below it.
void expected_frequencies_lanes(const RunState& st, ObjectiveCache& cache);
void expected_frequencies_portable(const RunState& st, ObjectiveCache& cache);

}  // namespace vorn
