// What compare's R functions share: the options of the BLRT and the table
// of the grid.
#pragma once

#include <Rcpp.h>

#include <vector>

#include "inference/blrt.h"
#include "inference/compared_model.h"
#include "r_data.h"

namespace vornr {

vornfit::BlrtOptions blrt_options(const Rcpp::List& blrt, const RunOptions& o);

// One row per model, ranked as vornfit compare ranks them.
Rcpp::List rows_of(const std::vector<vornfit::ComparedModel>& rows);

}  // namespace vornr
