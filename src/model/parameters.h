// The parameter vector PARM and the model quantities it stands for. PARM is
// laid out in five blocks, numbered from 1:
//   1. class locations        NCLASS entries        -> CLOC
//   2. class weights          NCLASS entries        -> CPROB (divided by their sum)
//   3. measurement errors     NALPHA entries        -> ALPHA
//   4. biases                 NITEM - 1 entries, only in the simple bias
//                             model (KTHRES = 1)    -> BIAS, the last item's
//                             bias being minus the sum of the others
//   5. thresholds             NTSET * (NCAT - 1)    -> THRESH[t][2..NCAT],
//                             the category running fastest
// Every parameter number in the input files and the printouts is a position
// in this vector.
#pragma once

#include <cstdint>

#include "state/run_state.h"

namespace vorn {

// NALPHA and NTSET from NITEM and the switches: one measurement-error
// parameter only under KEQERR = 1, one threshold set for any KTHRES above 0.
void derive_block_counts(RunState& st);

// NPARM for the design: 2*NCLASS + (NCAT - 1)*NTSET + NALPHA, plus NITEM - 1
// biases when KTHRES = 1. REQUIRES: NALPHA and NTSET derived from the design.
int32_t parameter_count(const RunState& st);

// Sum of the class weights PARM[NCLASS+1 .. 2*NCLASS], taken in class order.
double class_weight_sum(const RunState& st);

// Divides each class weight in PARM by S, so that the block sums to 1.
void normalise_class_weights(RunState& st, double S);

// Unpacks PARM[1..NPARM] into CLOC, CPROB, ALPHA, BIAS (simple bias model
// only; otherwise BIAS is left alone) and THRESH. PARM itself is not changed.
void unpack_parameters(RunState& st);

}  // namespace vorn
