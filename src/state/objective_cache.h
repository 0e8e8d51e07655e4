// What one evaluation of the objective leaves for the next: the inputs each
// ogive value and rating probability was computed from and, for every
// class, the running products through the items of the cells' patterns. A
// search moves one or two parameters between most evaluations, so the next
// one recomputes only the ogive values whose inputs changed and the
// products, expected frequencies and chi-square terms of the cells whose
// patterns meet a changed probability; every value is the one a full
// evaluation computes. It is held in the run state, so it lives in the state
// layer beside it; only the fast objective (src/model) reads or writes it.
#pragma once

#include <cstdint>
#include <vector>

namespace vorn {

// The doubles in one AVX2 register: the four-lane code computes cells and
// tree nodes a block of this many at a time, so both are laid out in whole
// blocks.
inline constexpr int32_t kLaneWidth = 4;

// n rounded up to whole blocks of kLaneWidth.
inline constexpr int32_t whole_blocks(int32_t n) { return (n + kLaneWidth - 1) / kLaneWidth * kLaneWidth; }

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
  // list), ordered by pattern and padded with copies of the last one to a
  // multiple of four.
  std::vector<int32_t> cells;
  int32_t lanes = 0;         // padded count of `cells`
  int32_t computed = 0;      // unpadded count
  // The chi-square sum over the cells with observed cases, in cell order:
  // per position the cell's index in `cells`; per entry of `cells` its
  // position (-1 for none).
  std::vector<int32_t> sum_cells, sum_position;
  // The cells that are not computed; their EXPFRQ is only floored.
  std::vector<int32_t> skipped;

  // The patterns of `cells` as a tree whose level k stands for item k+1: a
  // node for every distinct pattern of items 1..k+1 among the cells, in
  // pattern order, except at the last level, which has a node per entry of
  // `cells`. A product through items 1..k+1 is computed once per node;
  // cells that share the start of their pattern share it. Levels are
  // padded to whole blocks of four nodes (the inner ones by four more, so
  // that four values can be read from any node's position).
  struct Tree {
    int32_t nodes = 0;                 // over all levels, with the padding
    std::vector<int32_t> level_start;  // first node of each level; NITEM + 1 entries
    std::vector<int32_t> parent;       // per node: its node at the level before (-1 at level 0)
    std::vector<int32_t> category;     // per node: the category of its item
    std::vector<int32_t> pcond_entry;  // per node: pcond_index of its probability for class 0
    // Per node two entries: the category j as the pair 2(j-1 mod 4),
    // 2(j-1 mod 4)+1, with the sign bit of the second set when j > 4, to
    // pick from a row of up to eight categories held in two registers.
    std::vector<int32_t> pick;
    // Per block of four nodes: the first node's parent and, as pairs like
    // `pick`, the offsets of the four parents from it (at most 3); per node
    // 8 times that offset, and 1 << category.
    std::vector<int32_t> parent_base, parent_pick;
    std::vector<uint8_t> parent_shift;
    std::vector<uint16_t> category_bit;
    // Per node of an inner level: its first child; its children are the
    // nodes from there to the next node's first child (the level's end
    // for the level's last node and its padding).
    std::vector<int32_t> first_child;
    // Per node and per block, set when the node's products change in this
    // evaluation; the other blocks keep theirs.
    std::vector<uint8_t> node_changed, block_changed;
    // The blocks marked in block_changed as a list, level k's (numbered
    // within the level) from changed_start[k] to changed_start[k + 1]: the
    // loops over the changed blocks follow it rather than branch on every
    // flag, a branch that the scattered changes of one item make
    // unpredictable.
    std::vector<int32_t> changed_blocks, changed_start;
  } tree;

  // Inputs of the rating probabilities of the previous evaluation: per item
  // its alpha, bias and the thresholds of its set (NCAT + 1 slots, from
  // index 2); per class its location and weight.
  std::vector<double> item_inputs;
  std::vector<double> location, weight;
  // ogive[pcond_index(i, c, j)]: the ogive value (extended) of item i in
  // class c at the threshold of category j, as the previous evaluations left it.
  std::vector<long double> ogive;

  // prefix[c * tree.nodes + n]: class c+1's product at node n (for a node of
  // level k, CPROB times the probabilities of items 1..k+1 of its pattern).
  std::vector<double> prefix;
  // Per computed cell: the floored expected frequency of this evaluation.
  std::vector<double> expected;
  // Per computed cell: FREQ and ln FREQ as hi + lo (NaN for a frequency
  // that is not positive).
  std::vector<double> freq, log_freq_hi, log_freq_lo;
  // Per position of the sum: the term 2 FREQ ln(EXPFRQ / FREQ) enclosed as
  // sum_term + [sum_low, sum_high], and the partial sums before each
  // position (one more entry, the sum); each with four entries to spare.
  std::vector<double> sum_term, sum_low, sum_high, sum_partial;
};

}  // namespace vorn
