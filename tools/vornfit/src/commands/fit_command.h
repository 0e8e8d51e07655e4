// fit: the prepared start of a directory and random restarts of it, fitted
// side by side; the best fit's files are written as vorn writes them.
//   DIR/INPUT.best   the control file of the winning start
//   DIR/OUTPUT, DIR/START, DIR/console
//                    byte for byte what vorn writes when run on INPUT.best
//                    and DATA: with the gradient fitter, the engine's own
//                    run from the winning estimate
//   DIR/estimate.json  the winning estimate at full precision, which every
//                    figure of vornfit's is of
//   DIR/starts.csv   every fit: start, LL, G2, the engine's G2 (stepit),
//                    method, evaluations, converged, flags, seconds
#pragma once

#include <string>
#include <vector>

#include "inference/multi_start.h"
#include "parallel/parallel_fit.h"

namespace vornfit {

// The estimate that fit writes beside INPUT.best (which holds it too, but
// only to the digits of its fields), the one every figure of the fit is
// of: JSON of the method, the start, whether it converged, the evaluations,
// the model's dimension (which export and plot then take as it is) and the
// parameter vector.
std::string estimate_text(const StartFit& r, int dimension);

// Fits the model of DIR and writes its files; returns the lines that
// summarise the fits. With DIR/patterns.csv instead of DIR/DATA (missing
// ratings) only the gradient fitter can fit it, and the files are
// INPUT.best, estimate.json and starts.csv.
std::string fit_directory(const std::string& dir, const FitOptions& options, const Progress& progress);

// The lines of starts.csv.
std::string starts_csv(const std::vector<StartFit>& results);

}  // namespace vornfit
