// The control file "INPUT" as vornfit writes and reads it: the program's own
// positional layout, one value per line, with the start values in the
// control file's (E10.2) fields, for designs within the engine's tables and
// beyond them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/model.h"
#include "model/rating_model.h"
#include "run/engine.h"

namespace vornfit {

struct ControlFile {
  std::string title;  // at most 72 characters are kept
  int32_t MAXEV = 100000;
  int32_t KSTART = 0;
  int32_t NCLASS = 0, NCAT = 0, NITEM = 0;
  int32_t KDATA = 1;
  int32_t KEQERR = 0, KOGIVE = 0, KTHRES = 0;
  int32_t KPRFRQ = 1, KPRCND = 1, KPRCLS = 1;
  std::array<int32_t, vorn::kEngineCapacities.fixed> FIXLST{};  // parameters held fixed; 0 = empty slot
  std::vector<double> start;         // PARM(1..NPARM)

  ParameterBlocks blocks() const { return parameter_blocks(NCLASS, NITEM, NCAT, KEQERR, KTHRES); }
  bool held_fixed(int K) const;  // K is a parameter number, from 1
};

// Whether the engine's tables hold the design (classes, categories, raters,
// possible patterns and parameters), so that the engine can run the file;
// its own reader reads such a file, with its own messages.
bool engine_holds(const ControlFile& c);

// The cases of `cases` under the design of the control file, with its
// held-fixed parameters. Throws ToolError when they have other raters or
// categories than the file.
RatingModel model_of(const ControlFile& c, RatingModel cases);

// The bytes of the file, lines ending with CR LF. Each start value is
// written with a point and the fewest decimals (at least 2) that the
// program reads back as the same double, as far as the 10 columns allow.
std::string control_text(const ControlFile& c);

// Reads the file with the program's own reader when the engine holds its
// design, so that a file vorn refuses is refused here with vorn's message,
// prefixed by `path`; a larger design in the same layout, by the same field
// reader, within vornfit's limits (design_limits.h). Class weights come back
// divided by their sum, as vorn stores them. Throws ToolError, also when the
// start values are to come from "START" (KSTART = 1).
ControlFile read_control(const std::string& path, const std::string& bytes);

// The start value as it stands in its 10-column field.
std::string start_field(double v);

}  // namespace vornfit
