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
#include <optional>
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

// The fits of every start of one prepared model and the chosen one.
struct StartsFit {
  FitRun run;             // every start, by the chosen method
  FitResult chosen;       // the winner, or the engine's run that finished it
  RatingModel model;      // its design and cases
  ModelFit fit;           // what vornfit makes of it
  std::optional<FitFiles> files;  // the engine's files of the chosen fit, when the engine could run it
  int threads = 0;
  double seconds = 0;
};

// Fits `options.starts` starts of the prepared control file (its text
// `input`) to the data. A gradient fit is finished by the engine's own run
// from its estimate when the data can be given to the engine (complete
// ratings within its limits); `dir` names the files in error messages.
StartsFit fit_starts(const ControlFile& prepared, const std::string& input, const FitData& data,
                     const FitOptions& options, const Progress& progress, const std::string& dir = "");

// The fit of a model to a table of patterns (0 for a missing rating), from
// the start values prepare would write.
StartsFit fit_patterns(const Model& model, const PatternTable& t, const FitOptions& options, const Progress& progress);

// The files of a directory whose data vorn cannot read: the patterns
// (pattern_file.h) that prepare writes, and the estimate that fit writes
// beside INPUT.best (which holds it too, but only to the digits of its
// fields): JSON of the method, the start, whether it converged, the
// evaluations and the parameter vector.
inline constexpr const char* kEstimateFile = "estimate.json";
std::string estimate_text(const FitResult& r);

// Fits the model of DIR and writes its files; returns the lines that
// summarise the fits. With DIR/patterns.csv instead of DIR/DATA (missing
// ratings) only the gradient fitter can fit it, and the files are
// INPUT.best, estimate.json and starts.csv.
std::string fit_directory(const std::string& dir, const FitOptions& options, const Progress& progress);

// What vornfit makes of the winning fit of every group, on `threads`
// threads (0: one per core).
std::vector<ModelFit> analyse_winners(const FitRun& run, int threads);

// The line that warns of the flags of a chosen fit; "" for a proper one.
std::string flag_warning(const FitCheck& check);

// The lines of starts.csv.
std::string starts_csv(const std::vector<FitResult>& results);

}  // namespace vornfit
