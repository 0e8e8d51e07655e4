// A model of the family vorn fits, as vornfit names it: the number of
// latent classes, the threshold model, the equal measurement error
// restriction and the ogive; and the blocks of its parameter vector.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vornfit {

// Values of the control file's KTHRES.
enum class ThresholdModel : int32_t { per_rater = 0, bias = 1, identical = 2 };

struct Model {
  int32_t classes = 2;
  ThresholdModel thresholds = ThresholdModel::per_rater;
  bool equal_error = false;
  bool logistic = false;
  // The latent trait model of the same raters (trait_model.h): a normal
  // continuum instead of classes, whose number is then 0.
  bool trait = false;
};

// "per-rater", "bias", "identical".
std::string threshold_name(ThresholdModel m);
std::optional<ThresholdModel> parse_threshold_model(const std::string& name);

// The threshold model with the restrictions that apply, e.g.
// "bias+equal-error+logistic".
std::string model_name(const Model& m);

// Where each block of the parameter vector starts (the parameter number
// before its first entry) and how long it is, by the control file's rules:
// one measurement error under KEQERR = 1, one threshold set when KTHRES > 0,
// NITEM - 1 biases only when KTHRES = 1.
enum class Block { location, weight, error, bias, threshold };

struct ParameterBlocks {
  int NCLASS, NALPHA, NBIAS, NTSET, per_set;
  int locations() const { return 0; }
  int weights() const { return NCLASS; }
  int errors() const { return 2 * NCLASS; }
  int biases() const { return errors() + NALPHA; }
  int thresholds() const { return biases() + NBIAS; }
  int total() const { return thresholds() + NTSET * per_set; }
  // The block of parameter number K (from 1).
  Block block_of(int K) const {
    return K <= weights() ? Block::location
           : K <= errors() ? Block::weight
           : K <= biases() ? Block::error
           : K <= thresholds() ? Block::bias
                               : Block::threshold;
  }
};

// The control file's switches of a model: the one conversion between the
// two ways a design is named.
struct ModelSwitches {
  int32_t NCLASS, KEQERR, KTHRES, KOGIVE;
};
ModelSwitches switches_of(const Model& m);
// The model of the switches; with `trait`, the latent trait model of their
// rater part.
Model model_of_switches(const ModelSwitches& s, bool trait = false);

ParameterBlocks parameter_blocks(int32_t NCLASS, int32_t NITEM, int32_t NCAT, int32_t KEQERR, int32_t KTHRES);
ParameterBlocks parameter_blocks(const Model& m, int32_t NITEM, int32_t NCAT);

// Throws ToolError when the model is beyond vornfit's limits for this
// design (design_limits.h), or has more parameters to
// identify than the possible patterns less one; `source` names the data.
void check_model(const Model& m, int32_t NITEM, int32_t NCAT, const std::string& source);

}  // namespace vornfit
