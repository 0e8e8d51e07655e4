// A directory of the latent trait model (prepare --latent trait): its
// labels.json says "latent": "trait", its INPUT is the control file of the
// rater part (the model of one class, the trait's start 1 as its start
// values) and its data are patterns.csv, which only vornfit fits. fit
// writes INPUT.best (the same with the estimate), estimate.json (the
// trait's own vector, marked "latent": "trait"), starts.csv and the record.
// A class fit's estimate is refused in a trait directory, and the reverse.
#pragma once

#include <string>
#include <vector>

#include "data/pattern_table.h"
#include "inference/fit_agreement.h"
#include "inference/trait_fit.h"
#include "store/control_file.h"
#include "store/labels.h"

namespace vornfit {

// Whether DIR's labels.json says the latent trait.
bool is_trait_directory(const std::string& dir);

// The trait model of a trait directory's control file.
Model trait_model_of(const ControlFile& c);

// The control file's start values of the trait: the one class at 0 with
// weight 1, then the trait's start 1 (trait_fit.h).
std::vector<double> trait_control_start(const Model& m, const PatternTable& t);
// The control file's vector of a trait vector.
std::vector<double> trait_control_vector(const std::vector<double>& trait_parm);

// estimate.json of a trait fit: the method, the start, whether it
// converged, the evaluations, the dimension and the trait's vector.
std::string trait_estimate_text(const TraitFit& f);

// Throws ToolError when the estimate.json bytes at `path` are a trait fit's
// and `trait` is false, or not one and `trait` is true.
void check_estimate_latent(const std::string& path, const std::string& dir, const std::string& bytes, bool trait);

}  // namespace vornfit
