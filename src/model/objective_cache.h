// What one evaluation of the objective leaves for the next: the inputs each
// rating probability was computed from and, for every cell and class, the
// running products after each item. A search moves one or two parameters
// between most evaluations, so the next one recomputes only the ogives
// whose inputs changed and each class's products from the first item whose
// probabilities changed; every value is the one a full evaluation computes.
#pragma once

#include <cstdint>
#include <vector>

namespace vorn {

struct ObjectiveCache {
  // Set by whoever measures or checks the fast evaluation: OBJFUN then
  // evaluates the reference way (evaluate_plain) and keeps nothing here.
  bool plain = false;

  // False until the first evaluation, and whenever the design below no
  // longer matches the run state: the next evaluation is then a full one.
  bool ready = false;
  int32_t NITEM = 0, NCLASS = 0, NCAT = 0, NCELL = 0;
  int32_t KEQERR = 0, KOGIVE = 0, KTHRES = 0, KDATA = 0;
  double TOTFRQ = 0;

  // The cells that are computed (all but the unobserved cells of a pattern
  // list), ordered by pattern, so that the cells a change of one item's
  // probabilities leaves alone tend to fill whole blocks of four lanes, and
  // padded with copies of the last one to a multiple of four.
  std::vector<int32_t> cells;
  int32_t lanes = 0;         // padded count of `cells`
  int32_t computed = 0;      // unpadded count
  // Positions in `cells` of the computed cells in cell order, the order of
  // the chi-square sum.
  std::vector<int32_t> sum_order;
  // Per block of four lanes, set when a product of one of its cells changes
  // in this evaluation; the other blocks keep everything.
  std::vector<uint8_t> block_changed;
  // block_rated[(k * (NCAT + 1) + j) * blocks + b]: 1 when a cell of block b
  // rates item k+1 in category j.
  std::vector<uint8_t> block_rated;
  int32_t blocks = 0;
  // The cells that are not computed; their EXPFRQ is only floored.
  std::vector<int32_t> skipped;
  // cat[k * lanes + q]: where in PCOND the probability of item k+1 in
  // cell cells[q] stands, for class 0 (a class adds its row).
  std::vector<int32_t> cat;
  // pick[(k * lanes + q) * 2 + h], four cells q..q+3 per eight entries: the
  // same category j as the pair 2(j-1 mod 4), 2(j-1 mod 4)+1 with the sign
  // bit of the second set when j > 4, to pick from a row of up to eight
  // categories held in two four-lane registers.
  std::vector<int32_t> pick;

  // Inputs of the rating probabilities of the previous evaluation: per item
  // its alpha, bias and the thresholds of its set (NCAT + 1 slots, from
  // index 2); per class its location and weight.
  std::vector<double> item_inputs;
  std::vector<double> location, weight;

  // prefix[(c * NITEM + k) * lanes + q]: class c+1's product in cell
  // cells[q] after items 1..k+1, starting from CPROB.
  std::vector<double> prefix;
  // Per computed cell: the floored expected frequency of this evaluation.
  std::vector<double> expected;
  // Per computed cell: FREQ and ln FREQ as hi + lo (NaN for a frequency
  // that is not positive); and, per evaluation, the chi-square term
  // 2 FREQ ln(EXPFRQ / FREQ) enclosed as term_hi + [term_lo_low, term_lo_high].
  std::vector<double> freq, log_freq_hi, log_freq_lo;
  std::vector<double> term_hi, term_lo_low, term_lo_high;
};

}  // namespace vorn
