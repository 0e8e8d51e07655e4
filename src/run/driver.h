// The program's run: the run sequence over the files of a store, and the
// mapping of its ends to an exit status.
#pragma once

#include <cstdio>
#include <string>

#include "records/channels.h"
#include "state/run_state.h"

namespace vorn {

// The run sequence, from opening the files to the report and the saved
// parameters. Throws EvaluationLimitReached or RunError at its other ends.
void VORN(RunState& st);

// How a run ended: status 0 for a normal end (converged or stopped at the
// evaluation limit), 1 after an error, whose report is then in `error`.
struct RunOutcome {
  int status = 0;
  std::string error;
};

// One whole run on the files of `files`, with the console bytes going to
// `console`, or kept in st.io.console when it is null. The report file and
// the start-value file are written only when the run ends normally, so a
// failed run leaves the earlier ones as they were. Runs on separate states
// and stores are independent of each other.
RunOutcome run_vorn(RunState& st, FileStore& files, std::FILE* console);

}  // namespace vorn
