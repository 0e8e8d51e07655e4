#include "model/fast_objective.h"

#include <algorithm>
#include <cstring>

#include "model/cell_products.h"
#include "model/chi_square_terms.h"
#include "model/item_ogive.h"
#include "model/objective.h"
#include "model/parameters.h"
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
  cc.sum_order.resize(cc.computed);
  for (int q = 0; q < cc.computed; ++q) cc.sum_order[q] = q;
  std::sort(cc.sum_order.begin(), cc.sum_order.end(), [&cc](int32_t a, int32_t b) { return cc.cells[a] < cc.cells[b]; });
  cc.lanes = (cc.computed + 3) / 4 * 4;
  cc.cells.resize(cc.lanes, cc.computed > 0 ? cc.cells.back() : 1);
  cc.blocks = cc.lanes / 4;
  cc.block_changed.assign(cc.blocks, 1);
  cc.block_rated.assign((size_t)st.NITEM * (st.NCAT + 1) * cc.blocks, 0);
  cc.cat.resize((size_t)st.NITEM * cc.lanes);
  for (int k = 0; k < st.NITEM; ++k)
    for (int q = 0; q < cc.lanes; ++q) {
      const int32_t j = st.PATT[cc.cells[q]][k + 1];
      cc.cat[(size_t)k * cc.lanes + q] = (k + 1) * (MAXCLS + 1) * (MAXCAT + 1) + j;
      cc.block_rated[((size_t)k * (st.NCAT + 1) + j) * cc.blocks + q / 4] = 1;
    }
  cc.pick.resize((size_t)st.NITEM * cc.lanes * 2);
  for (size_t n = 0; n < cc.cat.size(); ++n) {
    const int32_t j = (cc.cat[n] % (MAXCAT + 1)) - 1;
    cc.pick[2 * n] = 2 * (j & 3);
    cc.pick[2 * n + 1] = (int32_t)((uint32_t)(2 * (j & 3) + 1) | (j >= 4 ? 0x80000000u : 0u));
  }
  cc.item_inputs.assign((size_t)(st.NITEM + 1) * (st.NCAT + 1), 0.0);
  cc.location.assign(st.NCLASS + 1, 0.0);
  cc.weight.assign(st.NCLASS + 1, 0.0);
  cc.prefix.assign((size_t)st.NCLASS * st.NITEM * cc.lanes, 0.0);
  cc.expected.assign(cc.lanes, 0.0);
  cc.freq.resize(cc.lanes);
  for (int q = 0; q < cc.lanes; ++q) cc.freq[q] = st.FREQ[cc.cells[q]];
  cc.log_freq_hi.assign(cc.lanes, 0.0);
  cc.log_freq_lo.assign(cc.lanes, 0.0);
  cc.term_hi.assign(cc.lanes, 0.0);
  cc.term_lo_low.assign(cc.lanes, 0.0);
  cc.term_lo_high.assign(cc.lanes, 0.0);
  if (fast_lanes_available()) log_frequencies(cc);
}

// PCOND[i][c][1..NCAT] into P, as evaluate_plain computes it; each ogive
// value is computed once, for the two categories it bounds.
void rating_probabilities(const RunState& st, int i, int c, double* P) {
  const ItemOgive G = item_ogive(st, i, c);
  const double* tau = item_thresholds(st, i);
  LD g[MAXCAT + 1] = {};
  for (int j = 2; j <= st.NCAT; ++j) g[j] = G.at(tau[j]);
  P[1] = (double)g[2];
  double S = P[1];
  for (int j = 2; j <= st.NCAT - 1; ++j) {
    P[j] = (double)(g[j + 1] - g[j]);
    S = rounded_sum(S, P[j]);
  }
  P[st.NCAT] = (double)(1.0L - (LD)S);
}

// Records item i's ogive inputs (alpha, bias, thresholds); true when they
// differ from the recorded ones.
bool item_inputs_changed(const RunState& st, ObjectiveCache& cc, int i) {
  double now[MAXCAT + 1];
  now[0] = item_alpha(st, i);
  now[1] = item_bias(st, i);
  std::copy(item_thresholds(st, i) + 2, item_thresholds(st, i) + st.NCAT + 1, now + 2);
  double* kept = &cc.item_inputs[(size_t)i * (st.NCAT + 1)];
  if (same_bits(now, kept, st.NCAT + 1)) return false;
  std::copy(now, now + st.NCAT + 1, kept);
  return true;
}

bool value_changed(double now, double& kept) {
  if (same_bits(&now, &kept, 1)) return false;
  kept = now;
  return true;
}

// Which products an evaluation recomputes: per class (0-based) the first
// item (0-based) whose probabilities changed, 0 when the class weight
// changed, NITEM when nothing did; per item the categories whose
// probability changed in some class, as bits 1 << (j - 1); and whether
// every cell changes (a new cache or a weight).
struct Changes {
  int first[MAXCLS];
  uint16_t categories[MAXITEM];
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
    changes.first[c - 1] = weight_changed ? 0 : st.NITEM;
    changes.every_cell = changes.every_cell || weight_changed;
  }
  for (int i = 1; i <= st.NITEM; ++i) {
    changes.categories[i - 1] = 0;
    const bool item_changed = item_inputs_changed(st, cc, i) || fresh;
    for (int c = 1; c <= st.NCLASS; ++c) {
      if (!item_changed && !location_changed[c]) continue;
      double P[MAXCAT + 1];
      rating_probabilities(st, i, c, P);
      for (int j = 1; j <= st.NCAT; ++j)
        if (fresh || !same_bits(&P[j], &st.PCOND[i][c][j], 1)) {
          st.PCOND[i][c][j] = P[j];
          changes.categories[i - 1] |= (uint16_t)(1u << (j - 1));
          changes.first[c - 1] = std::min(changes.first[c - 1], i - 1);
        }
    }
  }
}

// Marks the blocks of four cells with a cell whose pattern meets a changed
// probability; the products of the others stay as they are in every class.
void mark_changed_blocks(const RunState& st, ObjectiveCache& cc, const Changes& changes) {
  std::fill(cc.block_changed.begin(), cc.block_changed.end(), changes.every_cell ? 1 : 0);
  if (changes.every_cell) return;
  for (int k = 0; k < st.NITEM; ++k)
    for (int j = 1; j <= st.NCAT; ++j) {
      if (!(changes.categories[k] & (1u << (j - 1)))) continue;
      const uint8_t* rated = &cc.block_rated[((size_t)k * (st.NCAT + 1) + j) * cc.blocks];
      for (int b = 0; b < cc.blocks; ++b) cc.block_changed[b] |= rated[b];
    }
}

// EXPFRQ of the computed cells (floored already), and the floor of the others.
void store_expected_frequencies(RunState& st, const ObjectiveCache& cc) {
  for (int q = 0; q < cc.computed; ++q) st.EXPFRQ[cc.cells[q]] = cc.expected[q];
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
  cc.ready = true;
  const int* first = changes.first;
  if (lanes) {
    class_products_lanes(st, cc, first);
    expected_frequencies_lanes(st, cc);
    store_expected_frequencies(st, cc);
    st.GSQ = chi_square_lanes(cc);
  } else {
    class_products_portable(st, cc, first);
    expected_frequencies_portable(st, cc);
    store_expected_frequencies(st, cc);
    likelihood_ratio(st);
  }
}

}  // namespace

void evaluate_fast(RunState& st) { evaluate(st, fast_lanes_available()); }

void evaluate_fast_portable(RunState& st) { evaluate(st, false); }

}  // namespace vorn
