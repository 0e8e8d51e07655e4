#include "inference/trait_directory.h"

#include <nlohmann/json.hpp>

#include "base/tool_error.h"

namespace vornfit {

bool is_trait_directory(const std::string& dir) { return read_labels(dir, 0, 0).latent == kTraitLatent; }

Model trait_model_of(const ControlFile& c) { return model_of_switches({c.NCLASS, c.KEQERR, c.KTHRES, c.KOGIVE}, true); }

std::vector<double> trait_control_vector(const std::vector<double>& trait_parm) {
  std::vector<double> parm{0, 1};
  parm.insert(parm.end(), trait_parm.begin(), trait_parm.end());
  return parm;
}

std::vector<double> trait_control_start(const Model& m, const PatternTable& t) {
  return trait_control_vector(trait_start(m, t, 0, 1));
}

std::string trait_estimate_text(const TraitFit& f) {
  const nlohmann::ordered_json j = {{"latent", kTraitLatent},
                                    {"method", method_name(f.best.method)},
                                    {"start", f.best.start},
                                    {"converged", f.best.converged},
                                    {"evaluations", f.best.evaluations},
                                    {"dimension", f.fit.ic.parameters},
                                    {"parameters", trait_parameters(f.design, f.best.parm)}};
  return j.dump(2) + "\n";
}

void check_estimate_latent(const std::string& path, const std::string& dir, const std::string& bytes, bool trait) {
  bool of_trait = false;
  try {
    const nlohmann::json j = nlohmann::json::parse(bytes);
    of_trait = j.is_object() && j.value("latent", "") == kTraitLatent;
  } catch (const nlohmann::json::exception&) {
    return;  // its reader says what is wrong with it
  }
  if (of_trait != trait)
    throw ToolError(path + ": the estimate of " + (of_trait ? "the latent trait model" : "a model of classes") +
                    ", but labels.json has " + (trait ? "the latent trait" : "classes") + "; run vornfit fit " + dir +
                    " again");
}

}  // namespace vornfit
