#include "run/driver.h"

#include "model/objective.h"
#include "records/layout.h"
#include "records/run_error.h"
#include "report/report.h"
#include "run/control_file.h"
#include "run/data_file.h"
#include "run/init.h"
#include "run/search_limits.h"
#include "run/start_values.h"
#include "stepit/stepit.h"

namespace vorn {
namespace {

void open_files(RunState& st) {
  FileStore& files = *st.io.store;
  const bool input_created = !files.exists("INPUT");
  st.io.input = InputFile("INPUT", 5, files.open_read("INPUT", 5), input_created);
  const bool data_created = !files.exists("DATA");
  st.io.data = InputFile("DATA", 1, files.open_read("DATA", 1), data_created);
  // The report is kept in memory and replaces "OUTPUT" only when the run ends
  // normally, so a failed run leaves the earlier report intact.
  st.io.output = RecordFile("OUTPUT", 2);
}

// Holds the listed parameters fixed; entries of 0 or below hold nothing.
void hold_listed_parameters(RunState& st) {
  for (int k = 1; k <= MAXFIX; ++k) {
    int32_t v = st.FIXLST[k];
    if (v > 0) st.KFIX[v] = 1;
  }
}

// Limits of the class locations, class weights and measurement-error
// parameters; the other blocks keep the no-limit marks INIT left.
void set_search_limits(RunState& st) {
  for (int i = 1; i <= st.NCLASS; ++i) {
    st.PARLO[i] = -kLocationLimit;
    st.PARHI[i] = kLocationLimit;
  }
  for (int i = st.NCLASS + 1; i <= 2 * st.NCLASS; ++i) {
    st.PARLO[i] = 0;
    st.PARHI[i] = kWeightLimit;
  }
  for (int i = 2 * st.NCLASS + 1; i <= 2 * st.NCLASS + st.NALPHA; ++i) {
    st.PARLO[i] = kLeastError;
    st.PARHI[i] = kErrorLimit;
  }
}

// The end when the objective reached the evaluation limit: the parameters of
// that evaluation are saved first, then the not-converged report is written.
void finish_at_evaluation_limit(RunState& st) {
  STARTV(st, 1);
  REPORT(st, 0);
}

void close_files(RunState& st) {
  st.io.output.close(*st.io.store);
  st.io.console.finish();
}

}  // namespace

void VORN(RunState& st) {
  static const Layout kBegin("(1X, \"BEGIN\")");
  static const Layout kConverged("(/, 1X, \"Convergence reached\")");

  open_files(st);
  st.io.console.write(kBegin, {});
  read_control_file(st);
  DATAIN(st);
  INIT(st, st.NFIX);
  if (st.KSTART == 1) STARTV(st, 0);
  hold_listed_parameters(st);
  set_search_limits(st);
  STEPIT(st, OBJFUN);
  st.io.console.write(kConverged, {});
  REPORT(st, 1);
  STARTV(st, 1);
}

RunOutcome run_vorn(RunState& st, FileStore& files, std::FILE* console) {
  // "START" and "OUTPUT" are replaced together once the run has ended
  // normally: a run that fails or is killed before then, on either way to
  // finish, leaves both as they were.
  StagedFiles staged(files);
  st.io.store = &staged;
  st.io.console = Console(console);
  RunOutcome outcome;
  try {
    try {
      VORN(st);
    } catch (const EvaluationLimitReached&) {
      finish_at_evaluation_limit(st);
    }
    close_files(st);
    staged.commit();
  } catch (const RunError& e) {
    // The console is flushed before the error is reported, so the two
    // streams stay in order.
    st.io.console.finish();
    outcome.status = 1;
    outcome.error = e.what();
  }
  st.io.store = &files;
  return outcome;
}

}  // namespace vorn
