// The sizes and switches of a model as tests and benchmarks set them up by
// hand, without a control file.
#pragma once

#include <cstdint>
#include <memory>

#include "model/parameters.h"
#include "state/run_state.h"

namespace vorn {

struct ModelDesign {
  int32_t NCLASS, NCAT, NITEM, KEQERR, KOGIVE, KTHRES;
};

// A fresh state holding the design, its block counts and NPARM; no start
// values and no data yet.
inline std::unique_ptr<RunState> state_with_design(const ModelDesign& d) {
  auto st = std::make_unique<RunState>();
  st->NCLASS = d.NCLASS;
  st->NCAT = d.NCAT;
  st->NITEM = d.NITEM;
  st->KEQERR = d.KEQERR;
  st->KOGIVE = d.KOGIVE;
  st->KTHRES = d.KTHRES;
  derive_block_counts(*st);
  st->NPARM = parameter_count(*st);
  return st;
}

}  // namespace vorn
