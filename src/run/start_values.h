// The start-value file "START" (channel 3): the whole parameter vector, one
// value per line, in the order of the parameter vector. It carries no header:
// its meaning comes from the design of the run that reads it.
#pragma once

#include <cstdint>

#include "state/run_state.h"

namespace vorn {

// mode 1 saves PARM[1..NPARM] to "START", one (F22.17) line each; any other
// mode loads them, one free-format read per value. Either way the class
// weights PARM[NCLASS+1..2*NCLASS] are normalised to sum 1 in PARM itself
// (before the save, after the load). "START" is opened and closed within the
// call, through st.io.store.
// Throws RunError when the file is missing, short or unreadable, or when the
// class weights it holds sum to 0.
void STARTV(RunState& st, int32_t mode);

}  // namespace vorn
