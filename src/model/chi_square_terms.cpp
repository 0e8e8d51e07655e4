#include "model/chi_square_terms.h"

#include <algorithm>
#include <cstdint>

#include "model/log_table.h"
#include "model/objective.h"
#include "model/pattern_tree.h"
#include "model/rounded_lanes.h"

namespace vorn {
namespace {

using Pair = PairLanes;

// The table row of m is its top seven fraction bits, the 52 - 45 bits left
// after this shift (LOG_TABLE has 2^7 rows).
constexpr int kTableShift = 45;
// Doubles per table row (inv, neg_hi, neg_lo): the gather's index is row * 3.
constexpr int kRowStride = sizeof(LogTableEntry) / sizeof(double);
// The bits of 2^52: a small integer or-ed into its fraction gives 2^52 plus
// that integer exactly, so that subtracting 2^52 converts it to double.
constexpr int64_t kTwoTo52Bits = 0x4330000000000000;

// base[row] in four lanes (the masked form, whose unused source lanes are
// given, keeps the compiler from warning about undefined ones).
VORN_LANES inline __m256d gather(const double* base, __m256i row) {
  const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  return _mm256_mask_i64gather_pd(_mm256_setzero_pd(), base, row, all, 8);
}

VORN_LANES inline __m256d abs_lanes(__m256d x) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), x); }

// ln x = k ln 2 - ln(INV) + log1p(r) with x = 2^k m, m in [1, 2), INV from the
// table entry of m's top seven fraction bits and r = m INV - 1, which the
// product error makes exact as r + rlo; |r| < 2^-8, so log1p is its series
// to r^9 with the first two terms in double-double.
VORN_LANES Pair log_of(__m256d x) {
  const __m256i bits = _mm256_castpd_si256(x);
  const __m256i fraction = _mm256_and_si256(bits, _mm256_set1_epi64x(0x000fffffffffffff));
  const __m256d m = _mm256_castsi256_pd(_mm256_or_si256(fraction, _mm256_set1_epi64x(0x3ff0000000000000)));
  // k from the biased exponent e, placed in the fraction of 2^52: 2^52 + e - (2^52 + 1023).
  const __m256i biased = _mm256_srli_epi64(bits, 52);
  const __m256d k = _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(biased, _mm256_set1_epi64x(kTwoTo52Bits))),
                                  _mm256_set1_pd(0x1p52 + 1023));
  const __m256i row = _mm256_mul_epu32(_mm256_srli_epi64(fraction, kTableShift), _mm256_set1_epi64x(kRowStride));
  const double* table = &LOG_TABLE[0].inv;
  const __m256d inv = gather(table, row);
  const __m256d neg_hi = gather(table + 1, row);
  const __m256d neg_lo = gather(table + 2, row);

  const __m256d p = _mm256_mul_pd(m, inv);
  const __m256d rlo = _mm256_fmsub_pd(m, inv, p);
  const __m256d r = _mm256_sub_pd(p, _mm256_set1_pd(1.0));
  const __m256d sq = _mm256_mul_pd(r, r);
  const __m256d sq_lo = _mm256_fmsub_pd(r, r, sq);
  // r^3 (1/3 - r/4 + r^2/5 - ... + r^6/9)
  __m256d tail = _mm256_set1_pd(1.0 / 9);
  for (double coef : {-1.0 / 8, 1.0 / 7, -1.0 / 6, 1.0 / 5, -1.0 / 4, 1.0 / 3})
    tail = _mm256_fmadd_pd(tail, r, _mm256_set1_pd(coef));
  tail = _mm256_mul_pd(tail, _mm256_mul_pd(sq, r));
  // log1p(r + rlo) = log1p(r) + rlo (1 - r) to within 2^-74.
  const __m256d half = _mm256_set1_pd(-0.5);
  __m256d small = _mm256_fmadd_pd(half, sq_lo, tail);
  small = _mm256_add_pd(small, _mm256_fnmadd_pd(rlo, r, rlo));

  const Pair s1 = two_sum(_mm256_mul_pd(k, _mm256_set1_pd(LN2_HI)), neg_hi);
  const Pair s2 = two_sum(s1.hi, r);
  const Pair s3 = two_sum(s2.hi, _mm256_mul_pd(half, sq));
  __m256d lo = _mm256_add_pd(_mm256_add_pd(s1.lo, s2.lo), s3.lo);
  lo = _mm256_add_pd(lo, _mm256_fmadd_pd(k, _mm256_set1_pd(LN2_LO), _mm256_add_pd(neg_lo, small)));
  // Only positive normal finite x have a logarithm here.
  const __m256d valid = _mm256_and_pd(_mm256_cmp_pd(x, _mm256_set1_pd(0x1p-1022), _CMP_GE_OQ),
                                      _mm256_cmp_pd(x, _mm256_set1_pd(__DBL_MAX__), _CMP_LE_OQ));
  const __m256d nan = _mm256_set1_pd(__builtin_nan(""));
  return {_mm256_blendv_pd(nan, s3.hi, valid), _mm256_blendv_pd(nan, lo, valid)};
}

// Bounds of the term 2 F ln(E / F) for four cells: the term is hi + lo with
// lo in [lo - W, lo + W]. W allows for the quotient's rounding (2^-64), the
// instruction's error (2^-63 |L|, allowed as 2^-60 |L| + 2^-61), ours, the
// rounding of the term to 64 bits and of the bounds to extended (2^-62 |T|).
VORN_LANES void term_bounds(ObjectiveCache& cache, int q) {
  const Pair lnE = log_of(_mm256_loadu_pd(&cache.expected[q]));
  const Pair d = two_sum(lnE.hi, _mm256_sub_pd(_mm256_setzero_pd(), _mm256_loadu_pd(&cache.log_freq_hi[q])));
  const Pair L = two_sum(d.hi, _mm256_add_pd(_mm256_sub_pd(d.lo, _mm256_loadu_pd(&cache.log_freq_lo[q])), lnE.lo));
  const __m256d F2 = _mm256_mul_pd(_mm256_set1_pd(2.0), _mm256_loadu_pd(&cache.freq[q]));
  const __m256d t_raw = _mm256_mul_pd(F2, L.hi);
  const Pair T = two_sum(t_raw, _mm256_fmadd_pd(F2, L.lo, _mm256_fmsub_pd(F2, L.hi, t_raw)));
  const __m256d t = T.hi, t_lo = T.lo;
  const __m256d widthL = _mm256_fmadd_pd(abs_lanes(L.hi), _mm256_set1_pd(0x1p-60), _mm256_set1_pd(0x1p-61));
  const __m256d W = _mm256_fmadd_pd(abs_lanes(t), _mm256_set1_pd(0x1p-62), _mm256_mul_pd(abs_lanes(F2), widthL));
  alignas(32) double hi[kLaneWidth], low[kLaneWidth], high[kLaneWidth];
  _mm256_store_pd(hi, t);
  _mm256_store_pd(low, _mm256_sub_pd(t_lo, W));
  _mm256_store_pd(high, _mm256_add_pd(t_lo, W));
  for (int l = 0; l < kLaneWidth; ++l) {
    const int32_t n = cache.sum_position[q + l];
    if (n < 0) continue;
    cache.sum_term[n] = hi[l];
    cache.sum_low[n] = low[l];
    cache.sum_high[n] = high[l];
  }
}

}  // namespace

VORN_LANES void log_lanes(const double* x, double* hi, double* lo, int n) {
  for (int q = 0; q < n; q += kLaneWidth) {
    const Pair L = log_of(_mm256_loadu_pd(x + q));
    _mm256_storeu_pd(hi + q, L.hi);
    _mm256_storeu_pd(lo + q, L.lo);
  }
}

void log_frequencies(ObjectiveCache& cache) {
  log_lanes(cache.freq.data(), cache.log_freq_hi.data(), cache.log_freq_lo.data(), cache.lanes);
}

namespace {

// GSQ after the term of sum position n the slow way: the x87 step with
// both bounds of the term or, when they disagree, with the library
// logarithm.
double careful_step(const ObjectiveCache& cache, int32_t n, double G) {
  const double t = cache.sum_term[n];
  const double a = (double)((LD)G - ((LD)t + (LD)cache.sum_low[n]));
  const double b = (double)((LD)G - ((LD)t + (LD)cache.sum_high[n]));
  const int32_t q = cache.sum_cells[n];
  return a == b ? a : chi_square_step(G, cache.freq[q], cache.expected[q]);
}

// Lanes where the step G -> s = G - t (double subtraction) may not be the
// x87 step by the term T in t + [low, high]. It is whenever the exact G - T
// lies, for every T of the enclosure, less than half a unit of s (less half
// a 64-bit unit and a margin for the rounding of the test: kNearHalfway)
// from s, and s is a normal double other than a power of two, whose
// neighbours below are closer.
VORN_LANES inline int unsettled_lanes(__m256d G, __m256d s, __m256d t, __m256d low, __m256d high) {
  const Pair exact = two_sum(G, _mm256_sub_pd(_mm256_setzero_pd(), t));  // G - t = s + exact.lo
  const __m256i bits = _mm256_castpd_si256(s);
  const __m256d limit = _mm256_mul_pd(scale_of(s), _mm256_set1_pd(kNearHalfway));
  const __m256i fraction = _mm256_and_si256(bits, _mm256_set1_epi64x(0x000fffffffffffff));
  const __m256d power_of_two = _mm256_castsi256_pd(_mm256_cmpeq_epi64(fraction, _mm256_setzero_si256()));
  const __m256d far_low = _mm256_cmp_pd(abs_lanes(_mm256_sub_pd(exact.lo, high)), limit, _CMP_NLT_UQ);
  const __m256d far_high = _mm256_cmp_pd(abs_lanes(_mm256_sub_pd(exact.lo, low)), limit, _CMP_NLT_UQ);
  return _mm256_movemask_pd(_mm256_or_pd(power_of_two, _mm256_or_pd(far_low, far_high)));
}

// The first position from `from` to `to` whose step in `partial` is not
// settled, or `to`. The arrays extend by four beyond the last position.
VORN_LANES int32_t first_unsettled(const ObjectiveCache& cache, const double* partial, int32_t from, int32_t to) {
  for (int32_t n = from; n < to; n += kLaneWidth) {
    const int lanes = unsettled_lanes(_mm256_loadu_pd(partial + n), _mm256_loadu_pd(partial + n + 1),
                                      _mm256_loadu_pd(&cache.sum_term[n]), _mm256_loadu_pd(&cache.sum_low[n]),
                                      _mm256_loadu_pd(&cache.sum_high[n]));
    const int inside = (1 << std::min(to - n, kLaneWidth)) - 1;
    if ((lanes & inside) != 0) return n + __builtin_ctz(lanes & inside);
  }
  return to;
}

// Steps the sum through a run of positions with double subtractions, then
// checks them four at a time and takes the first unsettled step carefully,
// going on from there; runs are short, so that a careful step repeats
// little work.
constexpr int32_t kRun = 32;

}  // namespace

VORN_LANES double chi_square_lanes(ObjectiveCache& cache) {
  for (const int32_t b : changed_cell_blocks(cache)) term_bounds(cache, kLaneWidth * b);
  double* partial = cache.sum_partial.data();
  const int32_t terms = (int32_t)cache.sum_cells.size();
  partial[0] = 0;
  for (int32_t run = 0; run < terms; run += kRun) {
    const int32_t end = std::min(terms, run + kRun);
    for (int32_t n = run; n < end;) {
      for (int32_t m = n; m < end; ++m) partial[m + 1] = partial[m] - cache.sum_term[m];
      const int32_t bad = first_unsettled(cache, partial, n, end);
      if (bad == end) break;
      partial[bad + 1] = careful_step(cache, bad, partial[bad]);
      n = bad + 1;
    }
  }
  return partial[terms];
}

}  // namespace vorn
