/*
 * Connects a trait fit to its directory: it builds the control file's vector and the text of
 * estimate.json, and loads a fitted directory back for later commands. Loading checks the stored
 * estimate against the control file, spreads it over the quadrature nodes, then recomputes the
 * analysis, agreement, scores and expected counts from the patterns. score_cases afterwards scores
 * the single cases with the loaded design and parameters.
 */
#include "inference/trait_directory.h"

#include <nlohmann/json.hpp>

#include "base/files.h"
#include "base/tool_error.h"
#include "inference/trait_agreement.h"
#include "parallel/worker_threads.h"
#include "store/directory_design.h"
#include "store/directory_files.h"
#include "store/fit_record.h"
#include "store/pattern_file.h"

namespace vornfit {

bool is_trait_directory(const std::string& dir) {
  try {
    return read_labels(dir, 0, 0).latent == kTraitLatent;
  } catch (const ToolError&) {
    return false;  // the command's own checks say what is wrong with it, in their order
  }
}

Model trait_model_of(const ControlFile& c) { return model_of_switches({c.NCLASS, c.KEQERR, c.KTHRES, c.KOGIVE}, true); }

std::vector<double> trait_control_vector(const std::vector<double>& trait_parm) {
  // The class's location 0 and weight 1 come first; read_trait_estimate counts on these two extra
  // entries.
  std::vector<double> parm{0, 1};
  parm.insert(parm.end(), trait_parm.begin(), trait_parm.end());
  return parm;
}

std::vector<double> trait_control_start(const Model& m, const PatternTable& t) {
  // Start 1 is not perturbed, so the seed 0 has no effect and the same patterns give the same
  // start values.
  return trait_control_vector(trait_start(m, t, 0, 1));
}

std::string trait_estimate_text(const TraitFit& f) {
  // The ordered type keeps the keys as listed. The parameters are the trait's own vector, without
  // the node entries of the fitted one, which is what read_trait_estimate expects.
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
    // Valid JSON that is not an object counts as not the trait's; a "latent" that is not a string
    // throws and is left to the reader like unparsable bytes.
    of_trait = j.is_object() && j.value("latent", "") == kTraitLatent;
  } catch (const nlohmann::json::exception&) {
    return;  // its reader says what is wrong with it
  }
  if (of_trait != trait)
    throw ToolError(path + ": the estimate of " + (of_trait ? "the latent trait model" : "a model of classes") +
                    ", but labels.json has " + (trait ? "the latent trait" : "classes") + "; run vornfit fit " + dir +
                    " again");
}

namespace {

// The trait's vector that fit wrote, at full precision.
void read_trait_estimate(FittedTrait& m, const ControlFile& c) {
  const std::string path = path_in(m.dir, kEstimateFile);
  const std::string bytes = read_file(path);
  // Checked before the parameters are read, so that a class fit's estimate is reported as the
  // wrong kind of model, not as a malformed file.
  check_estimate_latent(path, m.dir, bytes, true);
  std::vector<double> trait;
  try {
    const nlohmann::json e = nlohmann::json::parse(bytes);
    trait = e.at("parameters").get<std::vector<double>>();
    m.converged = e.at("converged").get<bool>();
    m.evaluations = e.value("evaluations", 0);
  } catch (const nlohmann::json::exception&) {
    throw ToolError(path + ": not an estimate that vornfit fit wrote; run vornfit fit " + m.dir + " again");
  }
  // The control vector has two entries more than the trait's: 10 parameters go with 12 start
  // values.
  if (trait.size() + 2 != c.start.size())
    throw ToolError(path + ": not the estimate of INPUT.best; run vornfit fit " + m.dir + " again");
  const QuadratureRule rule = trait_rule();
  m.nodes = rule.nodes;
  m.parm = at_nodes(rule, trait);
}

}  // namespace

FittedTrait load_fitted_trait(const std::string& dir, const std::string& panel) {
  FittedTrait m;
  m.dir = dir;
  m.control = read_fitted_input(dir).control;
  check_directory_design(dir, m.control, fitted_data_name(dir), "");
  m.labels = read_labels(dir, m.control.NITEM, m.control.NCAT);
  // Rater names become numbers through the labels, so this has to follow read_labels; an empty
  // panel leaves the choice empty.
  const std::vector<int> chosen = panel.empty() ? std::vector<int>{} : named_raters(panel, m.labels.raters, "--panel");
  const std::string patterns = path_in(dir, kPatternFile);
  read_trait_estimate(m, m.control);
  m.design = trait_design(cases_of(read_pattern_file(patterns, read_file(patterns), m.control.NCAT)),
                          trait_model_of(m.control));
  // The analysis must come before the accuracy, which reads the error estimates and their standard
  // errors from m.fit.
  m.fit = analyse_trait(m.design, m.parm, m.converged);
  m.fit.accuracy = trait_accuracy(m.design, m.fit);
  m.agreement = trait_agreement(m.design, m.parm, chosen, cores());  // one thread per core, as a class directory has
  const LatentPoints points = trait_points(m.design, m.parm);
  const RatingProbabilities r(m.design, m.parm, false);
  // For each pattern, the total of the cases sharing its missingness; times the pattern's
  // probability it is the expected count, so 0.02 among 150 such cases gives 3.
  const std::vector<double> sharing = m.design.missingness_totals(m.design.patterns);
  for (size_t k = 0; k < m.design.patterns.size(); ++k) {
    // scores and expected grow together, so index k means pattern k of the design in both.
    m.scores.push_back(trait_score(points, m.nodes, m.design.patterns[k]));
    m.expected.push_back(r.pattern_probability(m.design.patterns[k].data()) * sharing[k]);
  }
  return m;
}

bool score_cases(const FittedTrait& m, const std::function<void(const CaseRow&, const TraitScore&)>& each) {
  // The points are built once and serve every row. A case is scored from its own pattern, without
  // looking it up among the design's.
  const LatentPoints points = trait_points(m.design, m.parm);
  return read_cases(m.dir, m.design.NITEM, m.design.NCAT, {m.labels.id, m.labels.weights},
                    [&](const CaseRow& row) { each(row, trait_score(points, m.nodes, row.pattern)); });
}

}  // namespace vornfit
