// The model's arithmetic step, a product or sum of two doubles carried with a
// 64-bit significand and rounded to double when it is stored, computed four
// lanes at a time in double arithmetic with the same bits.
//
// Rounding the exact result first to 64 bits and then to 53 differs from one
// rounding to 53 bits only when the 64-bit value lands exactly halfway
// between two doubles: then the tie goes to the even neighbour, while the
// single rounding follows the exact value. The exact error lo of the rounded
// hi (from a fused multiply-add, or the two-sum for a sum) tells whether the
// 64-bit value is that halfway point: it is when |lo| is within half a 64-bit
// unit of half a double unit. Such rare lanes, products near the subnormal
// range, where the error is not exact and the store rounds to a coarser
// grid, and non-finite results are recomputed in extended precision.
//
// The functions here need AVX2 and FMA: callers check fast_lanes_available()
// and are compiled with VORN_LANES themselves.
#pragma once

#include <immintrin.h>

#include "state/objective_cache.h"
#include "state/run_state.h"

#define VORN_LANES __attribute__((target("avx2,fma")))

namespace vorn {

// True when the processor runs the four-lane code (AVX2 and FMA).
bool fast_lanes_available();

// The reference step in extended precision, rounded to double.
inline double rounded_product(double a, double b) { return (double)((LD)a * (LD)b); }
inline double rounded_sum(double a, double b) { return (double)((LD)a + (LD)b); }

// Smallest magnitude whose product error is exact and whose rounding to
// double is on the normal grid.
inline constexpr double kLaneFloor = 0x1p-968;

// hi's power of two: infinity for a non-finite hi, 0 for a subnormal one.
VORN_LANES inline __m256d scale_of(__m256d hi) {
  return _mm256_and_pd(hi, _mm256_castsi256_pd(_mm256_set1_epi64x(0x7ff0000000000000)));
}

// A little less than half a unit in the last place of hi less half a
// 64-bit unit, lowered by `lower`: |lo| beyond it may be in the halfway band.
// Units of hi are 2^-52 of its power of two; half a 64-bit unit is 2^-12 of
// a unit; the 2^-30 margin absorbs the roundings of the values compared
// with the bound (a bound lowered by another value, a difference of errors).
inline constexpr double kNearHalfway = 0x1p-52 * (0.5 - 0x1p-12 - 0x1p-30);
VORN_LANES inline __m256d near_halfway(__m256d hi, __m256d lower) {
  return _mm256_fmsub_pd(scale_of(hi), _mm256_set1_pd(kNearHalfway), lower);
}

// Lanes where |lo| exceeds `near` or is NaN, which a non-finite hi gives.
VORN_LANES inline __m256d beyond(__m256d lo, __m256d near) {
  return _mm256_cmp_pd(_mm256_andnot_pd(_mm256_set1_pd(-0.0), lo), near, _CMP_NLE_UQ);
}

// Products a*b in the lanes, as rounded_product; lanes that need the
// extended step are marked in `redo` and left to the caller: those where
// the 64-bit value may be the halfway point of the exact result hi + lo
// (about one lane in 2000), and the nonzero results below kLaneFloor, for
// which the halfway bound, lowered by its value at the floor, turns
// negative. A zero double product of finite factors is the extended one
// too: it means |a*b| is at most half the smallest subnormal, which the
// store also rounds to a zero of the same sign.
VORN_LANES inline __m256d product_lanes(__m256d a, __m256d b, __m256d& redo) {
  const __m256d hi = _mm256_mul_pd(a, b);
  const __m256d lo = _mm256_fmsub_pd(a, b, hi);
  const __m256d floor = _mm256_set1_pd(kLaneFloor * kNearHalfway);
  const __m256d nonzero = _mm256_cmp_pd(hi, _mm256_setzero_pd(), _CMP_NEQ_UQ);
  redo = _mm256_or_pd(redo, _mm256_and_pd(nonzero, beyond(lo, near_halfway(hi, floor))));
  return hi;
}

// A double-double value, or a rounded result with its exact error.
struct PairLanes {
  __m256d hi, lo;
};

// a + b as the rounded sum and its exact error (Knuth's two-sum).
VORN_LANES inline PairLanes two_sum(__m256d a, __m256d b) {
  const __m256d s = _mm256_add_pd(a, b);
  const __m256d bb = _mm256_sub_pd(s, a);
  return {s, _mm256_add_pd(_mm256_sub_pd(a, _mm256_sub_pd(s, bb)), _mm256_sub_pd(b, bb))};
}

// Sums a+b in the lanes, as rounded_sum, with the same marking. A sum needs
// no floor: below the normal range the exact sum of two doubles is a double.
VORN_LANES inline __m256d sum_lanes(__m256d a, __m256d b, __m256d& redo) {
  const PairLanes s = two_sum(a, b);
  redo = _mm256_or_pd(redo, beyond(s.lo, near_halfway(s.hi, _mm256_setzero_pd())));
  return s.hi;
}

// The marked lanes of r recomputed by the extended step `op` from a and b.
// When any lane is marked, all four are stepped and the marked ones taken:
// four extended steps cost less than a branch per lane, which mispredicts
// (in the sums of the class products about one call in six has a lane in
// the halfway band, two class products being often of one binade).
template <double (*op)(double, double)>
VORN_LANES inline __m256d redo_lanes(__m256d r, __m256d a, __m256d b, __m256d redo) {
  if (_mm256_movemask_pd(redo) == 0) return r;
  alignas(32) double R[kLaneWidth], A[kLaneWidth], B[kLaneWidth];
  _mm256_store_pd(A, a);
  _mm256_store_pd(B, b);
  for (int l = 0; l < kLaneWidth; ++l) R[l] = op(A[l], B[l]);
  return _mm256_blendv_pd(r, _mm256_load_pd(R), redo);
}

VORN_LANES inline __m256d exact_product_lanes(__m256d a, __m256d b) {
  __m256d redo = _mm256_setzero_pd();
  const __m256d r = product_lanes(a, b, redo);
  return redo_lanes<rounded_product>(r, a, b, redo);
}

VORN_LANES inline __m256d exact_sum_lanes(__m256d a, __m256d b) {
  __m256d redo = _mm256_setzero_pd();
  const __m256d r = sum_lanes(a, b, redo);
  return redo_lanes<rounded_sum>(r, a, b, redo);
}

// Whole arrays, n a multiple of 4, for the tests of the lane arithmetic.
void product_array(const double* a, const double* b, double* out, int n);
void sum_array(const double* a, const double* b, double* out, int n);

}  // namespace vorn
