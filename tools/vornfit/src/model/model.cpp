/*
 * Converts between a Model and the integer switches of the control file, lays out the parameter
 * blocks and refuses a model that is too large or has too many parameters to identify. Both ways
 * of naming a design end in the overload of parameter_blocks that takes switches, so the block
 * rules stand in one place. check_model counts its parameters from that same layout.
 */
#include "model/model.h"

#include <cmath>

#include "base/design_limits.h"
#include "base/number_text.h"
#include "base/tool_error.h"

namespace vornfit {
namespace {

// Class weights, origin and unit of the continuum.
constexpr int kFreeScales = 3;

}  // namespace

std::string threshold_name(ThresholdModel m) {
  switch (m) {
    case ThresholdModel::per_rater: return "per-rater";
    case ThresholdModel::bias: return "bias";
    case ThresholdModel::identical: return "identical";
  }
  // Reached only by a value outside the enumeration, which the cast in model_of_switches gives for
  // a KTHRES other than 0, 1 or 2.
  return "";
}

std::optional<ThresholdModel> parse_threshold_model(const std::string& name) {
  // Matching against threshold_name keeps parsing and printing in step; a new threshold model has
  // to join this list too.
  for (ThresholdModel m : {ThresholdModel::per_rater, ThresholdModel::bias, ThresholdModel::identical})
    if (threshold_name(m) == name) return m;
  return std::nullopt;
}

std::string model_name(const Model& m) {
  std::string name = threshold_name(m.thresholds);
  if (m.equal_error) name += "+equal-error";
  if (m.logistic) name += "+logistic";
  return name;
}

Model model_of_switches(const ModelSwitches& s, bool trait) {
  return {trait ? 0 : s.NCLASS, static_cast<ThresholdModel>(s.KTHRES), s.KEQERR == 1, s.KOGIVE == 1, trait};
}

ParameterBlocks parameter_blocks(int32_t NCLASS, int32_t NITEM, int32_t NCAT, int32_t KEQERR, int32_t KTHRES) {
  // With 2 classes, 4 raters, 3 categories, KEQERR = 0 and KTHRES = 1: 2 locations, 2 weights, 4
  // errors, 3 biases and one set of 2 thresholds, 13 in all.
  return {NCLASS, KEQERR == 1 ? 1 : NITEM, KTHRES == 1 ? NITEM - 1 : 0, KTHRES > 0 ? 1 : NITEM, NCAT - 1};
}

ModelSwitches switches_of(const Model& m) {
  return {m.classes, m.equal_error ? 1 : 0, static_cast<int32_t>(m.thresholds), m.logistic ? 1 : 0};
}

ParameterBlocks parameter_blocks(const Model& m, int32_t NITEM, int32_t NCAT) {
  const ModelSwitches s = switches_of(m);
  return parameter_blocks(s.NCLASS, NITEM, NCAT, s.KEQERR, s.KTHRES);
}

void check_model(const Model& m, int32_t NITEM, int32_t NCAT, const std::string& source) {
  // A latent trait model carries 0 classes, so it does not pass this test.
  if (m.classes < 1 || m.classes > kMostClasses)
    throw ToolError("--classes: " + std::to_string(m.classes) + " classes; vornfit fits 1 to " +
                    std::to_string(kMostClasses));
  const int n = parameter_blocks(m, NITEM, NCAT).total();
  if (n > kMostParameters)
    throw ToolError(source + ": the " + model_name(m) + " model with " + counted(m.classes, "class", "classes") + ", " +
                    std::to_string(NITEM) + " raters and " + std::to_string(NCAT) + " categories has " +
                    std::to_string(n) + " parameters, more than vornfit's " + std::to_string(kMostParameters));
  // The weights' scale and the continuum's origin and unit are free, so at
  // most n - 3 parameters can be identified; NCAT^NITEM patterns carry at
  // most NCAT^NITEM - 1.
  const double cells = std::pow(static_cast<double>(NCAT), NITEM);
  // Two classes, 3 raters and 2 categories with per-rater thresholds have n = 10: 7 to identify
  // against 8 - 1 = 7, which passes. A third class makes it 9 and throws.
  if (n - kFreeScales > cells - 1)
    throw ToolError(source + ": the " + model_name(m) + " model with " + counted(m.classes, "class", "classes") + " has " +
                    std::to_string(n - kFreeScales) + " parameters to identify, more than the " +
                    std::to_string(static_cast<long long>(cells) - 1) + " that " + std::to_string(NITEM) +
                    (NITEM == 1 ? " rater" : " raters") + " with " + std::to_string(NCAT) +
                    " categories can identify (possible patterns - 1)");
}

}  // namespace vornfit
