// A directory of the latent trait model (prepare --latent trait): its
// labels.json says "latent": "trait", its INPUT is the control file of the
// rater part (the model of one class, the trait's start 1 as its start
// values) and its data are patterns.csv, which only vornfit fits. fit
// writes INPUT.best (the same with the estimate), estimate.json (the
// trait's own vector, marked "latent": "trait"), starts.csv and the record.
// A class fit's estimate is refused in a trait directory, and the reverse.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "data/pattern_table.h"
#include "inference/fit_agreement.h"
#include "inference/trait_fit.h"
#include "store/case_table.h"
#include "store/control_file.h"
#include "store/labels.h"

namespace vornfit {

// Whether DIR's labels.json says the latent trait (false for one that
// cannot be read).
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

// A fitted trait directory, for export and plot: the fit as fit wrote it
// (INPUT.best, estimate.json) on the patterns of patterns.csv, with what
// vornfit makes of it.
struct FittedTrait {
  std::string dir;
  Labels labels;
  ControlFile control;  // INPUT.best
  int evaluations = 0;
  bool converged = false;
  RatingModel design;        // at the rule's nodes, with the observed patterns
  std::vector<double> parm;  // at the nodes
  FitAnalysis fit;           // with the raters' correlations with the trait
  FitAgreement agreement;    // with the panel of --panel, when it is given
  std::vector<TraitScore> scores;  // per observed pattern of `design`
  std::vector<double> expected;    // per observed pattern, of the cases that share its missingness
  std::vector<double> nodes;       // the rule's
};

// Throws ToolError as load_fitted_directory does, and for an estimate.json
// that is not the trait's of INPUT.best. `panel` as load_fitted_directory's.
FittedTrait load_fitted_trait(const std::string& dir, const std::string& panel = "");

// Hands each case of DIR/cases.csv with its trait score to `each`, in the
// file's order, a row at a time; returns false, handing none, for a
// directory without cases.csv.
bool score_cases(const FittedTrait& m, const std::function<void(const CaseRow&, const TraitScore&)>& each);

}  // namespace vornfit
