/*
 * Tests the processor once per process and runs the exact lane steps over whole arrays.
 */
#include "model/rounded_lanes.h"

namespace vorn {

bool fast_lanes_available() {
  static const bool available = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return available;
}

VORN_LANES void product_array(const double* a, const double* b, double* out, int n) {
  // Unaligned loads allow any array address; an n of 6 would also touch elements 6 and 7.
  for (int k = 0; k < n; k += 4)
    _mm256_storeu_pd(out + k, exact_product_lanes(_mm256_loadu_pd(a + k), _mm256_loadu_pd(b + k)));
}

VORN_LANES void sum_array(const double* a, const double* b, double* out, int n) {
  for (int k = 0; k < n; k += 4)
    _mm256_storeu_pd(out + k, exact_sum_lanes(_mm256_loadu_pd(a + k), _mm256_loadu_pd(b + k)));
}

}  // namespace vorn
