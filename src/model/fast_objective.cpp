#include "model/fast_objective.h"

#include <algorithm>
#include <cstring>

#include "model/cell_products.h"
#include "model/chi_square_terms.h"
#include "model/item_ogive.h"
#include "model/objective.h"
#include "model/parameters.h"
#include "model/pattern_tree.h"
#include "model/rounded_lanes.h"

namespace vorn {
namespace {

bool same_bits(const double* a, const double* b, int n) { return std::memcmp(a, b, sizeof(double) * n) == 0; }

bool cache_fits(const RunState& st, const ObjectiveCache& cc) {
  return cc.ready && cc.NITEM == st.NITEM && cc.NCLASS == st.NCLASS && cc.NCAT == st.NCAT &&
         cc.NCELL == st.NCELL && cc.KEQERR == st.KEQERR && cc.KOGIVE == st.KOGIVE && cc.KTHRES == st.KTHRES &&
         cc.KDATA == st.KDATA && same_bits(&cc.TOTFRQ, &st.TOTFRQ, 1);
}

// Lays out the cache for the design and the cells of the state; what it
// holds of a previous design is dropped.
void prepare_cache(const RunState& st, ObjectiveCache& cc) {
  cc.NITEM = st.NITEM, cc.NCLASS = st.NCLASS, cc.NCAT = st.NCAT, cc.NCELL = st.NCELL;
  cc.KEQERR = st.KEQERR, cc.KOGIVE = st.KOGIVE, cc.KTHRES = st.KTHRES, cc.KDATA = st.KDATA;
  cc.TOTFRQ = st.TOTFRQ;
  cc.cells.clear();
  cc.skipped.clear();
  for (int p = 1; p <= st.NCELL; ++p) (st.KDATA == 1 && st.FREQ[p] == 0 ? cc.skipped : cc.cells).push_back(p);
  cc.computed = (int32_t)cc.cells.size();
  std::stable_sort(cc.cells.begin(), cc.cells.end(), [&st](int32_t a, int32_t b) {
    return std::lexicographical_compare(st.PATT[a] + 1, st.PATT[a] + st.NITEM + 1, st.PATT[b] + 1, st.PATT[b] + st.NITEM + 1);
  });
  cc.lanes = whole_blocks(cc.computed);
  cc.sum_cells.clear();
  for (int q = 0; q < cc.computed; ++q)
    if (st.FREQ[cc.cells[q]] != 0) cc.sum_cells.push_back(q);
  std::sort(cc.sum_cells.begin(), cc.sum_cells.end(), [&cc](int32_t a, int32_t b) { return cc.cells[a] < cc.cells[b]; });
  cc.sum_position.assign(cc.lanes, -1);
  for (size_t n = 0; n < cc.sum_cells.size(); ++n) cc.sum_position[cc.sum_cells[n]] = (int32_t)n;
  cc.cells.resize(cc.lanes, cc.computed > 0 ? cc.cells.back() : 1);
  build_pattern_tree(st, cc);
  cc.item_inputs.assign((size_t)(st.NITEM + 1) * (st.NCAT + 1), 0.0);
  cc.ogive.assign((size_t)(st.NITEM + 1) * (MAXCLS + 1) * (MAXCAT + 1), 0.0L);
  cc.location.assign(st.NCLASS + 1, 0.0);
  cc.weight.assign(st.NCLASS + 1, 0.0);
  cc.prefix.assign((size_t)st.NCLASS * cc.tree.nodes, 0.0);
  cc.expected.assign(cc.lanes, 0.0);
  cc.freq.resize(cc.lanes);
  for (int q = 0; q < cc.lanes; ++q) cc.freq[q] = st.FREQ[cc.cells[q]];
  cc.log_freq_hi.assign(cc.lanes, 0.0);
  cc.log_freq_lo.assign(cc.lanes, 0.0);
  // A block more, which the four-lane checks of the last positions read.
  cc.sum_term.assign(cc.sum_cells.size() + kLaneWidth, 0.0);
  cc.sum_low.assign(cc.sum_cells.size() + kLaneWidth, 0.0);
  cc.sum_high.assign(cc.sum_cells.size() + kLaneWidth, 0.0);
  cc.sum_partial.assign(cc.sum_cells.size() + kLaneWidth + 1, 0.0);
  if (fast_lanes_available()) log_frequencies(cc);
}

// The ogive values of item i in class c at the thresholds j = 2..NCAT in
// g[j]: recomputed for the thresholds in `stale` (bit j), or all of them
// when bit 0 is set; each value serves the two categories it bounds.
void update_ogive_values(const RunState& st, int i, int c, uint32_t stale, LD* g) {
  const ItemOgive G = item_ogive(st, i, c);
  const double* tau = item_thresholds(st, i);
  for (int j = 2; j <= st.NCAT; ++j)
    if ((stale & 1) || (stale & (1u << j))) g[j] = G.at(tau[j]);
}

// PCOND[i][c][1..NCAT] into P from the ogive values g, as evaluate_plain
// computes it.
void rating_probabilities(const RunState& st, const LD* g, double* P) {
  P[1] = (double)g[2];
  double S = P[1];
  for (int j = 2; j <= st.NCAT - 1; ++j) {
    P[j] = (double)(g[j + 1] - g[j]);
    S = rounded_sum(S, P[j]);
  }
  P[st.NCAT] = (double)(1.0L - (LD)S);
}

// Records item i's ogive inputs (alpha, bias, thresholds) and returns which
// changed: bit 0 for alpha or bias, bit j for the threshold of category j.
uint32_t item_inputs_changed(const RunState& st, ObjectiveCache& cc, int i) {
  double now[MAXCAT + 1];
  now[0] = item_alpha(st, i);
  now[1] = item_bias(st, i);
  std::copy(item_thresholds(st, i) + 2, item_thresholds(st, i) + st.NCAT + 1, now + 2);
  double* kept = &cc.item_inputs[(size_t)i * (st.NCAT + 1)];
  uint32_t changed = 0;
  for (int j = 0; j <= st.NCAT; ++j)
    if (!same_bits(&now[j], &kept[j], 1)) changed |= j < 2 ? 1u : 1u << j;
  std::copy(now, now + st.NCAT + 1, kept);
  return changed;
}

bool value_changed(double now, double& kept) {
  if (same_bits(&now, &kept, 1)) return false;
  kept = now;
  return true;
}

// What an evaluation changed, indexed from 1 like the state's arrays: per
// class the first item whose probabilities changed, 1 when the class weight
// changed, NITEM + 1 when nothing did; per item the categories j whose
// probability changed in some class, as bits 1 << j (tree.category_bit);
// and whether every cell changes (a new cache or a weight).
struct Changes {
  int first[MAXCLS + 1];
  uint16_t categories[MAXITEM + 1];
  bool every_cell;
};

// Recomputes the rating probabilities whose inputs changed and records in
// `changes` what that changed.
void update_rating_probabilities(RunState& st, ObjectiveCache& cc, bool fresh, Changes& changes) {
  bool location_changed[MAXCLS + 1];
  changes.every_cell = fresh;
  for (int c = 1; c <= st.NCLASS; ++c) {
    location_changed[c] = value_changed(st.CLOC[c], cc.location[c]) || fresh;
    const bool weight_changed = value_changed(st.CPROB[c], cc.weight[c]) || fresh;
    changes.first[c] = weight_changed ? 1 : st.NITEM + 1;
    changes.every_cell = changes.every_cell || weight_changed;
  }
  for (int i = 1; i <= st.NITEM; ++i) {
    changes.categories[i] = 0;
    const uint32_t item_changed = item_inputs_changed(st, cc, i);
    for (int c = 1; c <= st.NCLASS; ++c) {
      const uint32_t stale = fresh || location_changed[c] ? 1u : item_changed;
      if (stale == 0) continue;
      LD* g = &cc.ogive[pcond_index(i, c, 0)];
      update_ogive_values(st, i, c, stale, g);
      double P[MAXCAT + 1];
      rating_probabilities(st, g, P);
      for (int j = 1; j <= st.NCAT; ++j)
        if (fresh || !same_bits(&P[j], &st.PCOND[i][c][j], 1)) {
          st.PCOND[i][c][j] = P[j];
          changes.categories[i] |= (uint16_t)(1u << j);
          changes.first[c] = std::min(changes.first[c], i);
        }
    }
  }
}

// The first child of node n of level k, or the next level's end for n at
// the end of level k.
int32_t first_child(const ObjectiveCache::Tree& tree, int k, int32_t n) {
  return n < tree.level_start[k + 1] ? tree.first_child[n] : tree.level_start[k + 2];
}

// Marks the blocks holding nodes lo..hi-1 of level k and all their
// descendants.
void mark_subtrees(ObjectiveCache::Tree& tree, int NITEM, int k, int32_t lo, int32_t hi) {
  for (;; ++k) {
    if (lo < hi) std::fill(&tree.block_changed[lo / kLaneWidth], &tree.block_changed[(hi - 1) / kLaneWidth] + 1, 1);
    if (k == NITEM - 1) return;
    lo = first_child(tree, k, lo);
    hi = first_child(tree, k, hi);
  }
}

// Marks the changed nodes of level k, where the changes start, with all
// their descendants: runs of consecutive nodes at once, as a node's
// descendants follow each other at every level. The nodes' flags are
// gathered 64 at a time into a word without a branch (a branch per node
// mispredicts, the changed categories being scattered over the level), and
// the runs are found in the words.
void mark_level_changes(ObjectiveCache::Tree& tree, int NITEM, int k, uint32_t hit) {
  const int32_t end = tree.level_start[k + 1];
  int32_t lo = -1;  // the start of the run that is open, if any
  for (int32_t w = tree.level_start[k]; w < end; w += 64) {
    const int count = std::min<int32_t>(64, end - w);
    uint64_t bits = 0;
    for (int i = 0; i < count; ++i) bits |= (uint64_t)((hit & tree.category_bit[w + i]) != 0) << i;
    for (int i = 0; i < count;) {
      // The next change of state from node w + i on, or the word's end.
      const uint64_t rest = (lo < 0 ? bits : ~bits) >> i;
      const int next = rest == 0 ? count : std::min(count, i + __builtin_ctzll(rest));
      if (next == count) break;
      if (lo < 0) {
        lo = w + next;
      } else {
        mark_subtrees(tree, NITEM, k, lo, w + next);
        lo = -1;
      }
      i = next;
    }
  }
  if (lo >= 0) mark_subtrees(tree, NITEM, k, lo, end);
}

// Marks node by node, from level kmin on, the nodes whose own item's
// probability changed for their category, and their descendants.
void mark_changed_nodes(ObjectiveCache::Tree& tree, const Changes& changes, int NITEM, int kmin) {
  uint8_t* node = tree.node_changed.data();
  for (int k = kmin; k < NITEM; ++k) {
    const uint32_t hit = changes.categories[k + 1];
    for (int32_t b = tree.level_start[k] / kLaneWidth; b < tree.level_start[k + 1] / kLaneWidth; ++b) {
      // The parents' four flags from the block's first parent on, as bytes.
      uint32_t parents = 0;
      if (k > kmin) std::memcpy(&parents, node + tree.parent_base[b], sizeof parents);
      uint32_t any = 0;
      for (int32_t n = kLaneWidth * b; n < kLaneWidth * (b + 1); ++n) {
        const uint32_t changed = (uint32_t)((hit & tree.category_bit[n]) != 0) | ((parents >> tree.parent_shift[n]) & 1u);
        node[n] = (uint8_t)changed;
        any |= changed;
      }
      tree.block_changed[b] = (uint8_t)any;
    }
  }
}

// The first level whose products some class recomputes (NITEM for none):
// level k holds item k + 1.
int first_changed_level(const RunState& st, const Changes& changes) {
  return *std::min_element(changes.first + 1, changes.first + st.NCLASS + 1) - 1;
}

// Marks the blocks of four nodes of the tree whose products change. Levels
// above the first change are left alone, as no class recomputes them. The
// usual changes are quick: a weight changes every cell, a class location
// every node from the first level, and one item's thresholds the nodes of
// some of its categories with their descendants.
void mark_changed_blocks(const RunState& st, ObjectiveCache& cc, const Changes& changes) {
  ObjectiveCache::Tree& tree = cc.tree;
  std::fill(tree.block_changed.begin(), tree.block_changed.end(), changes.every_cell ? 1 : 0);
  if (changes.every_cell) return;
  const int kmin = first_changed_level(st, changes);
  if (kmin == st.NITEM) return;
  const uint32_t every_category = ((1u << st.NCAT) - 1) << 1;
  const uint16_t* after = changes.categories + kmin + 2;
  const bool one_level = std::all_of(after, changes.categories + st.NITEM + 1, [](uint16_t hit) { return hit == 0; });
  if (changes.categories[kmin + 1] == every_category)
    std::fill(tree.block_changed.begin() + tree.level_start[kmin] / kLaneWidth, tree.block_changed.end(), 1);
  else if (one_level)
    mark_level_changes(tree, st.NITEM, kmin, changes.categories[kmin + 1]);
  else
    mark_changed_nodes(tree, changes, st.NITEM, kmin);
}

// EXPFRQ of the computed cells that changed (floored already), and the
// floor of the others. The padding repeats the last cell, with its value.
void store_expected_frequencies(RunState& st, const ObjectiveCache& cc) {
  for (const int32_t b : changed_cell_blocks(cc))
    for (int q = kLaneWidth * b; q < kLaneWidth * (b + 1); ++q) st.EXPFRQ[cc.cells[q]] = cc.expected[q];
  for (const int32_t p : cc.skipped)
    if (st.EXPFRQ[p] < EXPMIN) st.EXPFRQ[p] = EXPMIN;
}

void evaluate(RunState& st, bool lanes) {
  ObjectiveCache& cc = st.model_cache;
  unpack_parameters(st);
  const bool fresh = !cache_fits(st, cc);
  if (fresh) prepare_cache(st, cc);
  Changes changes;
  update_rating_probabilities(st, cc, fresh, changes);
  mark_changed_blocks(st, cc, changes);
  list_changed_blocks(cc.tree, st.NITEM, first_changed_level(st, changes));
  cc.ready = true;
  if (lanes) {
    class_products_lanes(st, cc, changes.first);
    expected_frequencies_lanes(st, cc);
    store_expected_frequencies(st, cc);
    st.GSQ = chi_square_lanes(cc);
  } else {
    class_products_portable(st, cc, changes.first);
    expected_frequencies_portable(st, cc);
    store_expected_frequencies(st, cc);
    likelihood_ratio(st);
  }
}

}  // namespace

void evaluate_fast(RunState& st) { evaluate(st, fast_lanes_available()); }

void evaluate_fast_portable(RunState& st) { evaluate(st, false); }

}  // namespace vorn
