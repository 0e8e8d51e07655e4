// The fits of one model from many starts, and what vornfit makes of the
// winner: the core that fit, compare, the bootstrap, the BLRT and the R
// package share. Start 1 is the prepared control file as it is, start k > 1
// the same with perturbed start values (perturbation.h); the starts are
// fitted side by side (parallel_fit.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/pattern_table.h"
#include "inference/fit_analysis.h"
#include "model/model.h"
#include "parallel/parallel_fit.h"
#include "store/control_file.h"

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
void refuse_failed_fits(const StartsRun& run, const std::string& dir);

// The fits of every start of one prepared model and the chosen one.
struct ChosenFit {
  StartsRun run;             // every start, by the chosen method
  StartFit chosen;       // the winner, or the engine's run that finished it
  RatingModel model;      // its design and cases
  FitAnalysis fit;           // what vornfit makes of it
  std::optional<FitFiles> files;  // the engine's files of the chosen fit, when the engine could run it
  int threads = 0;
  double seconds = 0;
};

// Fits `options.starts` starts of the prepared control file (its text
// `input`) to the data. A gradient fit is finished by the engine's own run
// from its estimate when the data can be given to the engine (complete
// ratings within its limits); `dir` names the files in error messages.
ChosenFit fit_starts(const ControlFile& prepared, const std::string& input, const FitData& data,
                     const FitOptions& options, const Progress& progress, const std::string& dir = "");

// The fit of a model to a table of patterns (0 for a missing rating), from
// the start values prepare would write.
ChosenFit fit_patterns(const Model& model, const PatternTable& t, const FitOptions& options, const Progress& progress);

// What vornfit makes of the winning fit of every group, on `threads`
// threads (0: one per core).
std::vector<FitAnalysis> analyse_winners(const StartsRun& run, int threads);

// The line that warns of the flags of a chosen fit; "" for a proper one.
std::string flag_warning(const FitCheck& check);

}  // namespace vornfit
