/*
 * Turns the raw 64-bit output of one generator into doubles, bounded integers and index samples.
 * Each draw advances that generator, so the order of calls decides the numbers.
 */
#include "base/draws.h"

#include <cmath>

namespace vornfit {

Draws::Draws(std::initializer_list<uint32_t> seed) {
  std::seed_seq seq(seed);
  gen_.seed(seq);
}

double Draws::uniform() {
  const double u = static_cast<double>(gen_()) * 0x1p-64;
  return u < 1 ? u : std::nextafter(1.0, 0.0);
}

uint64_t Draws::below(uint64_t n) {
  unsigned __int128 product = static_cast<unsigned __int128>(gen_()) * n;
  uint64_t low = static_cast<uint64_t>(product);
  // The threshold is less than n, so a low half of n or more is accepted without the division.
  if (low < n) {
    const uint64_t threshold = (0 - n) % n;  // 2^64 mod n
    while (low < threshold) {
      product = static_cast<unsigned __int128>(gen_()) * n;
      low = static_cast<uint64_t>(product);
    }
  }
  return static_cast<uint64_t>(product >> 64);
}

std::vector<size_t> Draws::sample(size_t n, size_t k) {
  std::vector<size_t> chosen;
  chosen.reserve(std::min(n, k));
  for (size_t t = 0; t < n && chosen.size() < k; ++t)
    if (below(n - t) < k - chosen.size()) chosen.push_back(t);
  return chosen;
}

}  // namespace vornfit
