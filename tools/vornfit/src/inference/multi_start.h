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
  std::string freed_blocks{};  // of a directory with groups: the rater blocks each group has its own of (--free)
};

// The jobs of `starts` starts of one model: start 1 runs `prepared_input`
// as it is, start k > 1 the same control file with perturbed start values.
// Throws ToolError for more than kMostFits starts.
std::vector<FitJob> start_jobs(const std::string& prepared_input, const ControlFile& prepared, int group,
                               const FitOptions& options);

// The error of the first fit that failed, if any, as a ToolError naming the
// file in `dir`.
void refuse_failed_fits(const StartsRun& run, const std::string& dir);

// The fits of every start of one prepared model and the chosen one.
// Every figure is of `chosen`. vorn's files are of the engine's run that
// made them: for a gradient fit, one more run of the engine from the
// winning estimate, which is chosen in its place when it ends converged,
// flagged no worse and at no lower LL (to kSameLL), and else kept apart in
// `engine`.
inline constexpr double kSameLL = 1e-6;
struct ChosenFit {
  StartsRun run;         // every start, by the chosen method
  StartFit chosen;       // the winner, or the engine's run from it
  RatingModel model;     // its design and cases
  FitAnalysis fit;       // what vornfit makes of it
  std::optional<FitFiles> files;   // vorn's files, when the engine could run the data
  std::optional<StartFit> engine;  // the engine's run that wrote them, when it is not `chosen`
  int threads = 0;
  double seconds = 0;
};

// The line that says where vorn's files part from the figures; "" when
// they do not.
std::string engine_files_note(const ChosenFit& f);

// Fits `options.starts` starts of the prepared control file (its text
// `input`) to the data. The engine runs once more from a gradient fit's
// estimate, for vorn's files, when the data can be given to it (complete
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
