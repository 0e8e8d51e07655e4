/*
 * Runs the fitted model over the stored cases as they are read: the classifying pass builds its
 * probabilities and class locations once and reuses them for every row, while the checking pass
 * needs neither.
 */
#include "inference/case_classification.h"

namespace vornfit {

bool classify_cases(const FittedDirectory& m, const std::function<void(const CaseRow&, const PatternClass&)>& each) {
  const RatingProbabilities r(m.model, m.parm, false);
  std::vector<double> locations;
  for (const ReportedEstimate* e : m.block("locations")) locations.push_back(e->estimate);
  return read_cases(m.dir, m.model.NITEM, m.model.NCAT, {m.labels.id, m.labels.weights}, [&](const CaseRow& row) {
    each(row, classify_pattern(r, row.pattern.data(), m.fit.order, locations));
  });
}

size_t check_cases(const FittedDirectory& m, const std::function<void(const CaseRow&)>& check) {
  size_t n = 0;
  read_cases(m.dir, m.model.NITEM, m.model.NCAT, {m.labels.id, m.labels.weights}, [&](const CaseRow& row) {
    // Calling an empty std::function would throw, so without a check rows are just counted.
    if (check) check(row);
    ++n;
  });
  return n;
}

}  // namespace vornfit
