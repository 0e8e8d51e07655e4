// The program's run: the run sequence over the files of a store, and the
// mapping of its ends to an exit status.
#pragma once

#include <cstdio>

#include "records/channels.h"
#include "run/run_state.h"

namespace vorn {

// The run sequence, from opening the files to the report and the saved
// parameters. Throws EvaluationLimitReached or RunError at its other ends.
void VORN(RunState& st);

// One whole run on the files of `files`, with console bytes to `console`
// (null keeps them in st.io.console) and the error report, if any, to
// `errors`. Returns the exit status: 0 for a normal end (converged or
// stopped at the evaluation limit), 1 after an error.
int run_program(RunState& st, FileStore& files, std::FILE* console, std::FILE* errors);

}  // namespace vorn
