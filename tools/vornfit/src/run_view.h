// A run state that shows a fit the engine did not make (the gradient fitter
// on ratings with missing ones): the design and title of its control file,
// its patterns as the stored cells (0 for a missing rating), and the model
// quantities, expected frequencies and chi-squares of its estimate, so that
// export and plot read it as they read the engine's. Nothing of the
// engine's own report is in it.
#pragma once

#include <vector>

#include "control_file.h"
#include "rating_model.h"
#include "state/run_state.h"

namespace vornfit {

// Throws ToolError when the design or the patterns pass the run state's
// capacities.
void fill_run_view(vorn::RunState& st, const ControlFile& c, const RatingModel& m, const std::vector<double>& parm,
                   int evaluations);

}  // namespace vornfit
