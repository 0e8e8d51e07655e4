#include "inference/case_classification.h"

namespace vornfit {

std::vector<CaseClass> classify_cases(const FittedDirectory& m) {
  const RatingProbabilities r(m.model, m.parm, false);
  std::vector<double> locations;
  for (const ReportedEstimate* e : m.block("locations")) locations.push_back(e->estimate);
  std::vector<CaseClass> cases;
  for (CaseRow& row : read_cases(m.dir, m.model.NITEM, m.model.NCAT, {m.labels.id, m.labels.weights})) {
    const PatternClass pc = classify_pattern(r, row.pattern.data(), m.fit.order, locations);
    cases.push_back({std::move(row), pc});
  }
  return cases;
}

}  // namespace vornfit
