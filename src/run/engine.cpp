/*
 * Lets a front end run the whole fit on files held in memory, or parse a control file alone, and
 * get plain values back. Both entry points build a fresh run state on each call, hand it to the
 * code the program itself runs, and then copy the results out of its 1-based arrays into 0-based
 * vectors. Compile-time checks tie the constants restated in the header to the engine's own.
 */
#include "run/engine.h"

#include <memory>
#include <utility>

#include "model/objective.h"
#include "model/ogive.h"
#include "model/parameters.h"
#include "report/fit_statistics.h"
#include "run/control_file.h"
#include "run/driver.h"
#include "run/search_limits.h"
#include "state/run_state.h"

namespace vorn {

static_assert(kEngineCapacities.raters == MAXITEM && kEngineCapacities.classes == MAXCLS &&
              kEngineCapacities.categories == MAXCAT && kEngineCapacities.cells == MAXCELL &&
              kEngineCapacities.parameters == MAXPARM && kEngineCapacities.fixed == MAXFIX &&
              kEngineCapacities.title_width == 4 * TITLECELLS);
// Equality is exact, so the header must spell out the widened single-precision value: 0.01 in
// place of 0.009999999776482582 would not compile.
static_assert(kSearchBounds.location == kLocationLimit && kSearchBounds.weight == kWeightLimit &&
              kSearchBounds.least_error == kLeastError && kSearchBounds.error == kErrorLimit);
static_assert(kExpectedFloor == EXPMIN && kLogisticScale == KLOGIS);
// The inline ogive in the header computes with these copies, so a differing coefficient would part
// it from normal_ogive.
static_assert(kErfcFactor == ERFCC_H && kErfcCoefficients[0] == ERFCC_C[0] && kErfcCoefficients[1] == ERFCC_C[1] &&
              kErfcCoefficients[2] == ERFCC_C[2] && kErfcCoefficients[3] == ERFCC_C[3] && kErfcCoefficients[4] == ERFCC_C[4] &&
              kErfcCoefficients[5] == ERFCC_C[5] && kErfcCoefficients[6] == ERFCC_C[6] && kErfcCoefficients[7] == ERFCC_C[7] &&
              kErfcCoefficients[8] == ERFCC_C[8] && kErfcCoefficients[9] == ERFCC_C[9]);

double normal_ogive(double z) { return PHI1(z); }

namespace {

std::string title_of(const RunState& st) {
  std::string title;
  for (int k = 1; k <= TITLECELLS; ++k) title.append(st.TITLE[k].c, 4);
  // For an all-blank title the search gives npos, and npos + 1 wraps to 0, so the whole string is
  // erased.
  title.erase(title.find_last_not_of(' ') + 1);
  return title;
}

// The control file's values, each where the run state holds it.
constexpr std::pair<int32_t ControlValues::*, int32_t RunState::*> kControlSwitches[] = {
    {&ControlValues::MAXEV, &RunState::MAXEV},   {&ControlValues::KSTART, &RunState::KSTART},
    {&ControlValues::NCLASS, &RunState::NCLASS}, {&ControlValues::NCAT, &RunState::NCAT},
    {&ControlValues::NITEM, &RunState::NITEM},   {&ControlValues::KDATA, &RunState::KDATA},
    {&ControlValues::KEQERR, &RunState::KEQERR}, {&ControlValues::KOGIVE, &RunState::KOGIVE},
    {&ControlValues::KTHRES, &RunState::KTHRES}, {&ControlValues::KPRFRQ, &RunState::KPRFRQ},
    {&ControlValues::KPRCND, &RunState::KPRCND}, {&ControlValues::KPRCLS, &RunState::KPRCLS},
};

void read_end_of_run(RunState& st, EngineRun& r) {
  // First, as the report takes them: fit_statistics completes XSQ.
  const FitStatistics fs = fit_statistics(st);
  r.lnl = fs.lnl;
  r.aic = fs.aic;
  r.schwarz = fs.schwarz;
  r.df = fs.df;
  r.G2 = st.GSQ;
  r.X2 = st.XSQ;
  r.converged = st.NEVAL < st.MAXEV;  // the objective ends the run at the evaluation that reaches the limit
  r.evaluations = st.NEVAL;
  r.NCLASS = st.NCLASS;
  r.NITEM = st.NITEM;
  r.NCAT = st.NCAT;
  r.KDATA = st.KDATA;
  r.KEQERR = st.KEQERR;
  r.KTHRES = st.KTHRES;
  r.KOGIVE = st.KOGIVE;
  r.NALPHA = st.NALPHA;
  r.NTSET = st.NTSET;
  r.NPARM = st.NPARM;
  r.NEST = st.NEST;
  // Zero, negative and too-large entries are dropped, while duplicates stay: with NPARM 12, the
  // entries 3, 0, -1, 15, 3 give 3, 3.
  for (int k = 1; k <= MAXFIX; ++k)
    if (st.FIXLST[k] >= 1 && st.FIXLST[k] <= st.NPARM) r.fixed.push_back(st.FIXLST[k]);
  r.parm.assign(st.PARM + 1, st.PARM + 1 + st.NPARM);
  // The three vectors grow together, so index cell - 1 means the same cell in each.
  for (int cell = 1; cell <= st.NCELL; ++cell) {
    r.cells.emplace_back(st.PATT[cell] + 1, st.PATT[cell] + 1 + st.NITEM);
    r.observed.push_back(st.FREQ[cell]);
    r.expected.push_back(st.EXPFRQ[cell]);
  }
}

}  // namespace

ControlValues read_control_values(const std::string& bytes) {
  auto st = std::make_unique<RunState>();
  st->io.input = InputFile("INPUT", 5, bytes);
  read_control_file(*st);
  ControlValues c;
  c.title = title_of(*st);
  // A switch missing from the table would silently stay 0 here.
  for (const auto& [value, state] : kControlSwitches) c.*value = (*st).*state;
  c.FIXLST.assign(st->FIXLST + 1, st->FIXLST + 1 + MAXFIX);
  // With KSTART 1 the control file supplies no start values, so the vector stays empty.
  if (st->KSTART != 1) c.start.assign(st->PARM + 1, st->PARM + 1 + parameter_count(*st));
  return c;
}

EngineRun run_engine(std::map<std::string, std::string> files) {
  auto st = std::make_unique<RunState>();
  MemoryFiles store;
  store.files = std::move(files);
  // The null console keeps the output in the state, where it is collected below.
  const RunOutcome end = run_vorn(*st, store, nullptr);
  EngineRun r;
  r.status = end.status;
  r.error = end.error;
  // After a failure the result fields keep their defaults, but the files and console text are
  // still returned.
  if (end.status == 0) read_end_of_run(*st, r);
  r.files = std::move(store.files);
  r.console = st->io.console.bytes();
  return r;
}

}  // namespace vorn
