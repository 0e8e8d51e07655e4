#include "model/cell_products.h"

#include "model/objective.h"
#include "model/pattern_tree.h"
#include "model/rounded_lanes.h"

namespace vorn {
namespace {

double* products_of(ObjectiveCache& cache, int c) { return cache.prefix.data() + (size_t)c * cache.tree.nodes; }

// base[index] in four lanes (the masked form, whose unused source lanes are
// given, keeps the compiler from warning about undefined ones).
VORN_LANES inline __m256d gather(const double* base, __m128i index) {
  const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  return _mm256_mask_i32gather_pd(_mm256_setzero_pd(), base, index, all, 8);
}

// Four doubles of v chosen by pairs of float indices.
VORN_LANES inline __m256d pick_lanes(__m256d v, __m256i pairs) {
  return _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(v), pairs));
}

// The probabilities of one item's row (in one class) for the four nodes of
// block b, picked from the row held in two registers (up to eight
// categories) or, for nine, gathered from PCOND.
struct RowPick {
  __m256d low, high;
  const int32_t* pick;
  VORN_LANES __m256d operator()(size_t b) const {
    const __m256i j = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pick + 2 * kLaneWidth * b));
    return _mm256_blendv_pd(pick_lanes(low, j), pick_lanes(high, j), _mm256_castsi256_pd(j));
  }
};

// PCOND read as one block from its first element: the nodes' entries for
// class 0 and the class's offset from them.
struct RowGather {
  const double* pcond;
  const int32_t* entry;
  __m128i class_offset;
  VORN_LANES __m256d operator()(size_t b) const {
    const __m128i at = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entry + kLaneWidth * b));
    return gather(pcond, _mm_add_epi32(at, class_offset));
  }
};

// The products the four nodes of block b start from: their parents' (at
// most four neighbours from parent_base on), or the class weight at the
// first level.
struct FromParents {
  const double* products;
  const int32_t* base;
  const int32_t* pick;
  VORN_LANES __m256d operator()(size_t b) const {
    return pick_lanes(_mm256_loadu_pd(products + base[b]), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pick + 2 * kLaneWidth * b)));
  }
};

struct FromWeight {
  __m256d weight;
  VORN_LANES __m256d operator()(size_t) const { return weight; }
};

// after = before * P for the changed blocks of one level.
template <class Before, class Row>
VORN_LANES inline void product_level(std::span<const int32_t> changed, double* after, const Before& before, const Row& P) {
  for (const int32_t b : changed) _mm256_storeu_pd(after + kLaneWidth * (size_t)b, exact_product_lanes(before(b), P(b)));
}

template <class Before>
VORN_LANES inline void product_level(const RunState& st, ObjectiveCache& cache, int c, int k, const Before& before) {
  const ObjectiveCache::Tree& tree = cache.tree;
  const int32_t start = tree.level_start[k];
  const std::span<const int32_t> changed = changed_blocks(tree, k);
  double* after = products_of(cache, c) + start;
  if (st.NCAT <= 8) {
    const double* row = &st.PCOND[k + 1][c + 1][1];
    const RowPick P{_mm256_loadu_pd(row), _mm256_loadu_pd(row + kLaneWidth), &tree.pick[2 * (size_t)start]};
    product_level(changed, after, before, P);
  } else {
    const __m128i class_offset = _mm_set1_epi32(pcond_index(0, c + 1, 0));
    product_level(changed, after, before, RowGather{&st.PCOND[0][0][0], &tree.pcond_entry[start], class_offset});
  }
}

// The expected frequency of one cell the extended way, from its class products.
double expected_frequency(const RunState& st, const double* Q, size_t stride) {
  double S = 0;
  for (int c = 0; c < st.NCLASS; ++c) S = rounded_sum(S, Q[c * stride]);
  return rounded_product(S, st.TOTFRQ);
}

}  // namespace

// Level by level, four nodes at a time: the nodes' chains are independent,
// so the steps of neighbouring nodes overlap.
VORN_LANES void class_products_lanes(const RunState& st, ObjectiveCache& cache, const int* first) {
  const ObjectiveCache::Tree& tree = cache.tree;
  for (int c = 0; c < st.NCLASS; ++c)
    for (int k = first[c + 1] - 1; k < st.NITEM; ++k) {
      const size_t start = tree.level_start[k];
      if (k == 0) {
        product_level(st, cache, c, k, FromWeight{_mm256_set1_pd(st.CPROB[c + 1])});
      } else {
        product_level(st, cache, c, k,
                      FromParents{products_of(cache, c), &tree.parent_base[start / kLaneWidth], &tree.parent_pick[2 * start]});
      }
    }
}

void class_products_portable(const RunState& st, ObjectiveCache& cache, const int* first) {
  const ObjectiveCache::Tree& tree = cache.tree;
  for (int c = 0; c < st.NCLASS; ++c) {
    double* products = products_of(cache, c);
    for (int k = first[c + 1] - 1; k < st.NITEM; ++k) {
      const double* row = st.PCOND[k + 1][c + 1];
      for (int32_t n = tree.level_start[k]; n < tree.level_start[k + 1]; ++n) {
        if (!tree.block_changed[n / kLaneWidth]) continue;
        const double before = k == 0 ? st.CPROB[c + 1] : products[tree.parent[n]];
        products[n] = rounded_product(before, row[tree.category[n]]);
      }
    }
  }
}

VORN_LANES void expected_frequencies_lanes(const RunState& st, ObjectiveCache& cache) {
  const double* Q = products_of(cache, 0) + cache.tree.level_start[st.NITEM - 1];
  const size_t stride = cache.tree.nodes;
  const __m256d total = _mm256_set1_pd(st.TOTFRQ);
  const __m256d floor = _mm256_set1_pd(EXPMIN);
  for (const int32_t b : changed_cell_blocks(cache)) {
    const int q = kLaneWidth * b;
    // 0 + Q is Q, but for -0, which the sum makes +0.
    __m256d S = _mm256_add_pd(_mm256_loadu_pd(Q + q), _mm256_setzero_pd());
    for (int c = 1; c < st.NCLASS; ++c) S = exact_sum_lanes(S, _mm256_loadu_pd(Q + c * stride + q));
    const __m256d E = exact_product_lanes(S, total);
    _mm256_storeu_pd(&cache.expected[q], _mm256_blendv_pd(E, floor, _mm256_cmp_pd(E, floor, _CMP_LT_OQ)));
  }
}

void expected_frequencies_portable(const RunState& st, ObjectiveCache& cache) {
  const uint8_t* changed = cell_blocks_changed(cache);
  const double* Q = products_of(cache, 0) + cache.tree.level_start[st.NITEM - 1];
  for (int q = 0; q < cache.lanes; ++q) {
    if (!changed[q / kLaneWidth]) continue;
    const double E = expected_frequency(st, Q + q, cache.tree.nodes);
    cache.expected[q] = E < EXPMIN ? EXPMIN : E;
  }
}

}  // namespace vorn
