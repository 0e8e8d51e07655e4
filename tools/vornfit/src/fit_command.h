// fit: the prepared start of a directory and random restarts of it, fitted
// side by side; the best fit's files are written as vorn writes them.
//   DIR/INPUT.best   the control file of the winning start
//   DIR/OUTPUT, DIR/START, DIR/console
//                    byte for byte what vorn writes when run on INPUT.best
//                    and DATA: with the gradient fitter, the engine's own
//                    run from the winning estimate finishes the fit
//   DIR/starts.csv   every fit: start, LL, G2, the engine's G2 (stepit),
//                    method, evaluations, converged, flags, seconds
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "control_file.h"
#include "model_fit.h"
#include "parallel_fit.h"

namespace vornfit {

struct FitOptions {
  int starts = 10;
  int jobs = 0;  // threads; 0: one per core
  uint64_t seed = 1;
  Method method = Method::lbfgs;
};

// The jobs of `starts` starts of one model: start 1 runs `prepared_input`
// as it is, start k > 1 the same control file with perturbed start values.
std::vector<FitJob> start_jobs(const std::string& prepared_input, const ControlFile& prepared, int group,
                               const FitOptions& options);

// The error of the first fit that failed, if any, as a ToolError naming the
// file in `dir`.
void refuse_failed_fits(const FitRun& run, const std::string& dir);

// Fits the model of DIR and writes its files; returns the lines that
// summarise the fits.
std::string fit_directory(const std::string& dir, const FitOptions& options, const Progress& progress);

// What vornfit makes of the winning fit of every group, on `threads`
// threads (0: one per core).
std::vector<ModelFit> analyse_winners(const FitRun& run, int threads);

// The line that warns of the flags of a chosen fit; "" for a proper one.
std::string flag_warning(const FitCheck& check);

// The lines of starts.csv.
std::string starts_csv(const std::vector<FitResult>& results);

}  // namespace vornfit
