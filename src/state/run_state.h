// The shared state of one run: every value that routines exchange, under its
// own name. Arrays are indexed from 1, as the model's formulas are written;
// element 0 of every array is unused. Everything is zero when a run starts.
// With the objective's cache it forms the state layer: the model, the search
// and the report read and write it, the run sequence owns it, and it needs
// nothing but the records layer (for its channels).
#pragma once

#include <cfloat>
#include <cstdint>

#include "records/channels.h"
#include "records/value.h"
#include "state/objective_cache.h"

namespace vorn {

static_assert(LDBL_MANT_DIG == 64, "the arithmetic needs the 64-bit extended significand");

// Extended-precision working type: every formula is evaluated in it and its
// result rounded to double where a named quantity is stored.
using LD = long double;

// Capacities of the program; input beyond them is refused before it is stored.
inline constexpr int MAXITEM = 30;
inline constexpr int MAXCLS = 9;
inline constexpr int MAXCAT = 9;
inline constexpr int MAXCELL = 1000;
inline constexpr int MAXPARM = 70;
inline constexpr int MAXFIX = 10;
inline constexpr int TITLECELLS = 18;

// The single-precision 0.01 widened to double: the factor of the initial
// steps (INIT, and the search for a step too small to move its value) and
// the lower limit of the measurement-error parameters.
inline constexpr double STEPFR = 0.009999999776482582;

struct RunState {
  // Design values and options, from the control file (read_control_file).
  TextCell TITLE[TITLECELLS + 1];
  int32_t KSTART;
  int32_t NCLASS;
  int32_t NCAT;
  int32_t NITEM;
  int32_t KDATA;
  int32_t KEQERR;
  int32_t KOGIVE;
  int32_t KTHRES;
  int32_t KPRFRQ, KPRCND, KPRCLS;
  int32_t NALPHA;  // 1 under the equal measurement error restriction, else NITEM
  int32_t NTSET;   // 1 when KTHRES > 0, else NITEM
  int32_t NPARM;   // INIT
  int32_t NEST;    // INIT: NPARM minus the fixed-parameter count

  // The control file's list of parameters to hold fixed (0 = empty slot).
  int32_t FIXLST[MAXFIX + 1];
  int32_t NFIX;

  // Observed data (DATAIN; PATT of the full table by INIT).
  int32_t NCELL;
  double FREQ[MAXCELL + 1];
  int32_t PATT[MAXCELL + 1][MAXITEM + 1];  // PATT[p][i]: category of item i in cell p
  double TOTFRQ;

  // Model quantities, rewritten by every evaluation of OBJFUN.
  double CLOC[MAXCLS + 1];
  double CPROB[MAXCLS + 1];
  double ALPHA[MAXITEM + 1];
  double THRESH[MAXITEM + 1][MAXCAT + 1];               // THRESH[t][j], j = 2..NCAT
  double BIAS[MAXITEM + 1];
  double PCOND[MAXITEM + 1][MAXCLS + 1][MAXCAT + 1];    // PCOND[i][c][j]; see pcond_index
  double EXPFRQ[MAXCELL + 1];
  double GSQ;
  double XSQ;  // REPORT

  // Minimiser controls and state.
  double PARM[MAXPARM + 1];
  double FVAL;
  double PARHI[MAXPARM + 1];
  double PARLO[MAXPARM + 1];
  double STEPIN[MAXPARM + 1];
  double STEPMN[MAXPARM + 1];
  int32_t KFIX[MAXPARM + 1];
  double SMAT[MAXPARM + 1][MAXPARM + 1];  // SMAT[i][j]: row i, column j
  int32_t KTRACE;
  int32_t MATRIX;
  int32_t NEVAL;
  int32_t MAXEV;
  int32_t LASTCH;

  // What each evaluation of OBJFUN leaves for the next (state/objective_cache.h).
  ObjectiveCache model_cache;

  // The open channels: 5 INPUT, 1 DATA, 2 OUTPUT, 6 the console, and the
  // store through which STARTV opens START (channel 3).
  Channels io;
};

// The position of PCOND[i][c][j] in PCOND read as one block of doubles from
// its first element, as the four-lane gather reads it, and of the entry for
// item i, class c and category j in the arrays laid out like PCOND.
inline constexpr int32_t pcond_index(int i, int c, int j) { return (i * (MAXCLS + 1) + c) * (MAXCAT + 1) + j; }

}  // namespace vorn
