// Random draws that a seed makes the same on every machine. The 64-bit
// Mersenne twister's output is fixed by the C++ standard, and so is
// std::seed_seq's; the standard distributions and std::sample are not, and
// libstdc++ and libc++ draw different numbers from one seed. So the numbers
// are made from the twister's bits here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

namespace vornfit {

class Draws {
 public:
  // Seeded through std::seed_seq by these 32-bit words.
  explicit Draws(std::initializer_list<uint32_t> seed);
  // Seeded by the number itself.
  explicit Draws(uint64_t seed) : gen_(seed) {}

  // Uniform on [0, 1): the 64 bits over 2^64, rounded to a double, and the
  // largest double below 1 for a value that rounds to 1. (libstdc++'s
  // uniform_real_distribution(0, 1) gives the same numbers.)
  double uniform();
  // Uniform on 0 .. n - 1 for n >= 1, by a multiply and rejection
  // (Lemire, 2019).
  uint64_t below(uint64_t n);
  // k of the indices 0 .. n - 1, every subset alike likely, in rising order
  // (selection sampling, Knuth's algorithm S); all n when k >= n.
  std::vector<size_t> sample(size_t n, size_t k);

 private:
  std::mt19937_64 gen_;
};

}  // namespace vornfit
