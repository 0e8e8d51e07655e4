/*
 * Draws a random start by moving the prepared start values block by block, then sorting the
 * locations and each threshold set. One generator, seeded from the seed and start number, serves
 * the blocks in turn, so their order decides which draw each parameter gets and changing it
 * changes every later start value.
 */
#include "estimation/perturbation.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace vornfit {
namespace {

constexpr double kLocationShift = 1.0;
constexpr double kWeightLogFactor = 1.0;
constexpr double kErrorLog2Factor = 1.0;
constexpr double kErrorLow = 0.05, kErrorHigh = 9.0;
constexpr double kThresholdShift = 0.5;

class Uniform {
 public:
  Uniform(uint64_t seed, int start) {
    // seed_seq keeps 32 bits of each value, so the seed goes in as two halves.
    std::seed_seq seq{static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32), static_cast<uint32_t>(start)};
    gen_.seed(seq);
  }
  // Uniform on (-h, h).
  double within(double h) { return h * (2 * ((gen_() >> 11) * 0x1p-53) - 1); }

 private:
  // One output makes one number: its top 53 bits, as many as a double holds, are scaled to [0, 1)
  // and then stretched to the range asked for.
  std::mt19937_64 gen_;
};

// Moves the entries K = first+1 .. first+n of the vector (parameter numbers
// from 1) that are not held fixed.
template <class Move>
void move_block(const ControlFile& c, std::vector<double>& v, int first, int n, Move move) {
  // A fixed entry uses up no draw, so fixing one shifts the draws of those after it.
  for (int K = first + 1; K <= first + n; ++K)
    if (!c.held_fixed(K)) v[static_cast<size_t>(K - 1)] = move(v[static_cast<size_t>(K - 1)]);
}

}  // namespace

std::vector<double> perturbed_start(const ControlFile& c, uint64_t seed, int start) {
  const ParameterBlocks b = c.blocks();
  std::vector<double> v = c.start;
  Uniform u(seed, start);
  move_block(c, v, b.locations(), b.NCLASS, [&](double x) {
    return std::clamp(x + u.within(kLocationShift), -kStartLocationLimit, kStartLocationLimit);
  });
  // The factor is positive, so a weight keeps its sign and 0 stays 0; the weights are not rescaled
  // to sum to 1 here.
  move_block(c, v, b.weights(), b.NCLASS, [&](double x) { return x * std::exp(u.within(kWeightLogFactor)); });
  move_block(c, v, b.errors(), b.NALPHA, [&](double x) {
    return std::clamp(x * std::exp2(u.within(kErrorLog2Factor)), kErrorLow, kErrorHigh);
  });
  move_block(c, v, b.biases(), b.NBIAS, [&](double x) { return x + u.within(kThresholdShift); });
  move_block(c, v, b.thresholds(), b.NTSET * b.per_set, [&](double x) { return x + u.within(kThresholdShift); });
  // Sorting would move a fixed value to another parameter; blocks with one
  // keep their order as drawn.
  auto sort_free = [&](int first, int n) {
    for (int K = first + 1; K <= first + n; ++K)
      if (c.held_fixed(K)) return;
    std::sort(v.begin() + first, v.begin() + first + n);
  };
  sort_free(b.locations(), b.NCLASS);
  // Each set is sorted by itself, so no threshold moves to another set.
  for (int t = 0; t < b.NTSET; ++t) sort_free(b.thresholds() + t * b.per_set, b.per_set);
  return v;
}

}  // namespace vornfit
