#include "run/control_file.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "model/parameters.h"
#include "records/layout.h"
#include "records/reader.h"
#include "run/data_file.h"

namespace vorn {
namespace {

// Ends the run at the line just read unless the condition holds.
void require(const InputFile& in, bool ok, const std::string& problem) {
  if (!ok) in.fail(problem);
}

void require_within(const InputFile& in, const char* name, int32_t v, int32_t lo, int32_t hi) {
  require(in, lo <= v && v <= hi,
          std::string(name) + " = " + std::to_string(v) + " is outside " + std::to_string(lo) +
              " to " + std::to_string(hi));
}

void read_title(RunState& st) {
  static const Layout kTitle("(20A4)");
  std::vector<Target> cells;
  cells.reserve(TITLECELLS);
  for (int k = 1; k <= TITLECELLS; ++k) cells.emplace_back(st.TITLE[k]);
  read_fixed(st.io.input, kTitle, cells);
}

void read_switch(InputFile& in, int32_t& v) {
  static const Layout kSwitch("(I4)");
  read_fixed(in, kSwitch, {Target(v)});
}

void read_start_value(InputFile& in, double& v) {
  static const Layout kStart("(E10.2)");
  read_fixed(in, kStart, {Target(v)});
}

// Lines 4 to 6. Every possible pattern must be countable in 32 bits, as the
// full table's size and the degrees of freedom are.
void read_design(RunState& st) {
  InputFile& in = st.io.input;
  read_switch(in, st.NCLASS);
  require_within(in, "NCLASS", st.NCLASS, 1, MAXCLS);
  read_switch(in, st.NCAT);
  require_within(in, "NCAT", st.NCAT, 2, MAXCAT);
  read_switch(in, st.NITEM);
  require_within(in, "NITEM", st.NITEM, 1, MAXITEM);
  require(in, powl((LD)st.NCAT, st.NITEM) <= std::numeric_limits<int32_t>::max(),
          "NCAT^NITEM = " + std::to_string(st.NCAT) + "^" + std::to_string(st.NITEM) +
              " possible patterns are more than 2147483647");
}

// Lines 7 to 13, with the counts the switches imply.
void read_options(RunState& st) {
  InputFile& in = st.io.input;
  read_switch(in, st.KDATA);
  if (st.KDATA != 1)
    require(in, truncated_power(st.NCAT, st.NITEM) <= MAXCELL,
            "the full table of " + std::to_string(st.NCAT) + "^" + std::to_string(st.NITEM) +
                " cells is larger than " + std::to_string(MAXCELL) + " cells");
  read_switch(in, st.KEQERR);
  read_switch(in, st.KOGIVE);
  read_switch(in, st.KTHRES);
  derive_block_counts(st);
  const int32_t NPARM = parameter_count(st);
  require(in, NPARM <= MAXPARM,
          "the model has " + std::to_string(NPARM) + " parameters, more than " +
              std::to_string(MAXPARM));
  read_switch(in, st.KPRFRQ);
  read_switch(in, st.KPRCND);
  read_switch(in, st.KPRCLS);
}

// Lines 14 to 23. Entries that name no parameter (negative, or above NPARM)
// only count; an entry above the capacity could not even be flagged.
void read_fixed_list(RunState& st) {
  InputFile& in = st.io.input;
  st.NFIX = 0;
  for (int k = 1; k <= MAXFIX; ++k) {
    int32_t& v = st.FIXLST[k];
    read_switch(in, v);
    require(in, v <= MAXPARM,
            "fixed parameter " + std::to_string(v) + " is above " + std::to_string(MAXPARM));
    if (v != 0) ++st.NFIX;
  }
}

// Lines 24 on: PARM[1..NPARM], the class weights divided by their sum as
// soon as the last of them is read.
void read_start_values(RunState& st) {
  InputFile& in = st.io.input;
  const int32_t NPARM = parameter_count(st);
  int K = 0;
  while (K < 2 * st.NCLASS) read_start_value(in, st.PARM[++K]);
  const double S = class_weight_sum(st);
  require(in, S != 0, "the class weights sum to 0");
  normalise_class_weights(st, S);
  while (K < NPARM) read_start_value(in, st.PARM[++K]);
}

}  // namespace

void read_control_file(RunState& st) {
  read_title(st);
  read_free(st.io.input, {Target(st.MAXEV)});
  read_switch(st.io.input, st.KSTART);
  read_design(st);
  read_options(st);
  read_fixed_list(st);
  if (st.KSTART != 1) read_start_values(st);
}

}  // namespace vorn
