// The analysis of a fit as fit computed it, kept beside the fit (analysis.bin,
// a portable binary archive) so that export and plot need not compute it
// again: on a large panel its information matrix and identification cost
// more than the archive's bytes to write and read.
#pragma once

#include <string>

#include "inference/fit_analysis.h"

namespace vornfit {

std::string stored_analysis_bytes(const FitAnalysis& f);

// Throws ToolError, naming `path`, when `bytes` are not an analysis that
// stored_analysis_bytes wrote.
FitAnalysis read_stored_analysis(const std::string& path, const std::string& bytes);

}  // namespace vornfit
