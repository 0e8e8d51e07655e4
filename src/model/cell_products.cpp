#include "model/cell_products.h"

#include "model/objective.h"
#include "model/rounded_lanes.h"

namespace vorn {
namespace {

// Offsets in PCOND: cache.cat holds item and category, a class adds its row.
constexpr int kClassStride = MAXCAT + 1;

const double* class_rows(const RunState& st, int c) { return &st.PCOND[0][0][0] + (c + 1) * kClassStride; }

double* products_of(const RunState& st, ObjectiveCache& cache, int c, int k) {
  return cache.prefix.data() + (size_t)(c * st.NITEM + k) * cache.lanes;
}

// base[cat] in four lanes (the masked form, whose unused source lanes are
// given, keeps the compiler from warning about undefined ones).
VORN_LANES inline __m256d gather(const double* base, __m128i cat) {
  const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  return _mm256_mask_i32gather_pd(_mm256_setzero_pd(), base, cat, all, 8);
}

}  // namespace

// Four cells at a time, item by item: the cells' chains are independent, so
// the steps of neighbouring cells overlap.
VORN_LANES void class_products_lanes(const RunState& st, ObjectiveCache& cache, const int* first) {
  for (int c = 0; c < st.NCLASS; ++c) {
    const double* rows = class_rows(st, c);
    for (int k = first[c]; k < st.NITEM; ++k) {
      const int32_t* cat = &cache.cat[(size_t)k * cache.lanes];
      const double* before = k > 0 ? products_of(st, cache, c, k - 1) : nullptr;
      double* after = products_of(st, cache, c, k);
      const __m256d weight = _mm256_set1_pd(st.CPROB[c + 1]);
      if (st.NCAT <= 8) {
        // The item's row in two registers; each cell picks its category.
        const double* row = rows + (k + 1) * (MAXCLS + 1) * (MAXCAT + 1) + 1;
        const __m256 low = _mm256_castpd_ps(_mm256_loadu_pd(row));
        const __m256 high = _mm256_castpd_ps(_mm256_loadu_pd(row + 4));
        const int32_t* pick = &cache.pick[(size_t)k * cache.lanes * 2];
        for (int q = 0; q < cache.lanes; q += 4) {
          if (!cache.block_changed[q / 4]) continue;
          const __m256d Q = before != nullptr ? _mm256_loadu_pd(before + q) : weight;
          const __m256i j = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pick + 2 * q));
          const __m256d P = _mm256_blendv_pd(_mm256_castps_pd(_mm256_permutevar8x32_ps(low, j)),
                                             _mm256_castps_pd(_mm256_permutevar8x32_ps(high, j)),
                                             _mm256_castsi256_pd(j));
          _mm256_storeu_pd(after + q, exact_product_lanes(Q, P));
        }
        continue;
      }
      for (int q = 0; q < cache.lanes; q += 4) {
        if (!cache.block_changed[q / 4]) continue;
        const __m256d Q = before != nullptr ? _mm256_loadu_pd(before + q) : weight;
        const __m128i j = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cat + q));
        _mm256_storeu_pd(after + q, exact_product_lanes(Q, gather(rows, j)));
      }
    }
  }
}

void class_products_portable(const RunState& st, ObjectiveCache& cache, const int* first) {
  const int N = st.NITEM;
  for (int c = 0; c < st.NCLASS; ++c) {
    if (first[c] >= N) continue;
    const double* rows = class_rows(st, c);
    for (int q = 0; q < cache.lanes; ++q) {
      if (!cache.block_changed[q / 4]) continue;
      double Q = first[c] == 0 ? st.CPROB[c + 1] : products_of(st, cache, c, first[c] - 1)[q];
      for (int k = first[c]; k < N; ++k) {
        Q = rounded_product(Q, rows[cache.cat[(size_t)k * cache.lanes + q]]);
        products_of(st, cache, c, k)[q] = Q;
      }
    }
  }
}

VORN_LANES void expected_frequencies_lanes(const RunState& st, ObjectiveCache& cache) {
  double* E = cache.expected.data();
  const uint8_t* changed = cache.block_changed.data();
  // 0 + Q is Q, but for -0, which the sum makes +0.
  const double* Q1 = products_of(st, cache, 0, st.NITEM - 1);
  for (int q = 0; q < cache.lanes; q += 4)
    if (changed[q / 4]) _mm256_storeu_pd(E + q, _mm256_add_pd(_mm256_loadu_pd(Q1 + q), _mm256_setzero_pd()));
  for (int c = 1; c < st.NCLASS; ++c) {
    const double* Q = products_of(st, cache, c, st.NITEM - 1);
    for (int q = 0; q < cache.lanes; q += 4)
      if (changed[q / 4]) _mm256_storeu_pd(E + q, exact_sum_lanes(_mm256_loadu_pd(E + q), _mm256_loadu_pd(Q + q)));
  }
  const __m256d total = _mm256_set1_pd(st.TOTFRQ);
  const __m256d floor = _mm256_set1_pd(EXPMIN);
  for (int q = 0; q < cache.lanes; q += 4) {
    if (!changed[q / 4]) continue;
    const __m256d e = exact_product_lanes(_mm256_loadu_pd(E + q), total);
    _mm256_storeu_pd(E + q, _mm256_blendv_pd(e, floor, _mm256_cmp_pd(e, floor, _CMP_LT_OQ)));
  }
}

void expected_frequencies_portable(const RunState& st, ObjectiveCache& cache) {
  for (int q = 0; q < cache.lanes; ++q) {
    if (!cache.block_changed[q / 4]) continue;
    double S = 0;
    for (int c = 0; c < st.NCLASS; ++c) S = rounded_sum(S, products_of(st, cache, c, st.NITEM - 1)[q]);
    const double E = rounded_product(S, st.TOTFRQ);
    cache.expected[q] = E < EXPMIN ? EXPMIN : E;
  }
}

}  // namespace vorn
