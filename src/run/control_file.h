// The control file "INPUT" (channel 5): one value per line, by position.
//   line 1        (20A4)   TITLE, columns 1 to 72
//   line 2        free     MAXEV
//   lines 3-13    (I4)     KSTART NCLASS NCAT NITEM KDATA KEQERR KOGIVE KTHRES
//                          KPRFRQ KPRCND KPRCLS
//   lines 14-23   (I4)     FIXLST entries 1 to 10 (0 = empty slot)
//   lines 24 on   (E10.2)  only when KSTART is not 1: the NPARM start values
//                          in parameter-vector order, the class weights
//                          divided by their sum
#pragma once

#include "state/run_state.h"

namespace vorn {

// Reads st.io.input from line 1 through the fixed-parameter lines and, when
// KSTART is not 1, the start values into PARM. Derives NALPHA, NTSET and
// NFIX. Refuses, at the line that shows it, a design beyond the program's
// capacities (NCLASS 1..9, NCAT 2..9, NITEM 1..30, NCAT^NITEM up to
// 2147483647, a full table of at most 1000 cells, NPARM up to 70), a
// fixed-parameter entry above 70 and class weights that sum to 0.
void read_control_file(RunState& st);

}  // namespace vorn
