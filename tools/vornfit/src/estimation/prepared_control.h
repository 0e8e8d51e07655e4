// The control file that prepare writes for a model of tabulated ratings:
// the design of the model and the data, and start values from the data
// (start_values.h).
#pragma once

#include <cstdint>
#include <string>

#include "data/pattern_table.h"
#include "model/model.h"
#include "store/control_file.h"

namespace vornfit {

// Throws ToolError when the model is beyond vornfit's limits for the data
// (check_model). An empty title gives one that names the source and the
// model.
ControlFile prepared_control(const Model& m, const PatternTable& t, int32_t KDATA, const std::string& source,
                             const std::string& title);

}  // namespace vornfit
