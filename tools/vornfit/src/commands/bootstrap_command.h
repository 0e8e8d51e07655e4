// bootstrap: the parametric bootstrap (bootstrap.h) of a fitted directory.
//   DIR/bootstrap.csv  one row per replicate: replicate, LL, G2, X2, flags
//                      and the canonical estimates
// While it runs, its journal (bootstrap_journal.h) keeps each replicate as
// it ends; --resume goes on from the journal of a bootstrap that was
// stopped.
#pragma once

#include <string>

#include "inference/bootstrap.h"

namespace vornfit {

// Runs the bootstrap of DIR, writes DIR/bootstrap.csv and returns the summary.
std::string bootstrap_directory(const std::string& dir, const BootstrapOptions& options, const Progress& progress);

}  // namespace vornfit
