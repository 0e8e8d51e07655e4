#include "inference/fit_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "inference/standard_errors.h"
#include "model/identification.h"

namespace vornfit {

InformationCriteria information_criteria(const RatingModel& m, double LL, int parameters) {
  InformationCriteria ic;
  const double p = parameters;
  ic.parameters = parameters;
  ic.df = m.saturated_parameters() - p;
  ic.AIC = -2 * LL + 2 * p;
  ic.BIC = -2 * LL + p * std::log(m.N);
  ic.aBIC = -2 * LL + p * std::log((m.N + 2) / 24);
  ic.CAIC = -2 * LL + p * (std::log(m.N) + 1);
  return ic;
}

int engine_parameter(const RatingModel& m, const Quantity& q, const std::vector<int>& order) {
  const int set = q.set > 0 ? q.set : 1;
  if (q.block == "class_probabilities") return m.weights() + order[static_cast<size_t>(q.cls - 1)];
  if (q.block == "locations") return m.locations() + order[static_cast<size_t>(q.cls - 1)];
  if (q.block == "measurement_error") return m.errors() + set;
  if (q.block == "biases") return set < m.NITEM ? m.biases() + set : 0;
  return m.thresholds() + (set - 1) * (m.NCAT - 1) + q.category - 1;
}

FitAnalysis analyse_fit(const RatingModel& m, const std::vector<double>& parm, bool converged) {
  FitAnalysis f;
  f.check = check_fit(m, parm, converged);
  const ModelPoint x = unpack(m, parm);
  f.order = class_order(x);
  const int parameters = identify(m, parm, m.free_parameters()).rank;
  f.ic = information_criteria(m, f.check.lik.LL, parameters);

  const std::vector<Quantity> q = reported_quantities(m);
  const std::vector<double> canonical = canonical_values(m, x, f.order);
  const std::vector<double> engine = engine_values(m, x, f.order);
  const Information info = information(m, parm, f.check);
  const QuantityErrors se = standard_errors(info, m, parm, f.order);
  for (size_t k = 0; k < q.size(); ++k)
    f.estimates.push_back({q[k], engine_parameter(m, q[k], f.order), canonical[k], engine[k], se.se[k], se.note[k]});
  f.covariance = se.covariance;
  f.responses = response_probabilities(info, m, parm, f.order);
  f.residuals = bivariate_residuals(m, parm);
  f.quality = classification_quality(m, parm, f.order);
  return f;
}

std::vector<ResponseProbability> response_probabilities(const Information& info, const RatingModel& m,
                                                        const std::vector<double>& parm, const std::vector<int>& order) {
  // By rater, then canonical class, then category.
  const Quantities probabilities = [&](const std::vector<double>& p) {
    const RatingProbabilities r(m, p, false);
    std::vector<double> v;
    for (int i = 1; i <= m.NITEM; ++i)
      for (int c : order)
        for (int j = 1; j <= m.NCAT; ++j) v.push_back(r.p(i, c, j));
    return v;
  };
  const std::vector<double> value = probabilities(parm);
  const QuantityErrors se = delta_method(info, m, parm, probabilities, false);
  std::vector<ResponseProbability> out;
  size_t k = 0;
  for (int i = 1; i <= m.NITEM; ++i)
    for (size_t c = 1; c <= order.size(); ++c)
      for (int j = 1; j <= m.NCAT; ++j, ++k)
        out.push_back({i, static_cast<int>(c), j, value[k], se.se[k], se.note[k]});
  return out;
}

std::string boundary_note(const FitAnalysis& f) {
  const auto unidentified = std::count_if(f.estimates.begin(), f.estimates.end(),
                                          [](const ReportedEstimate& e) { return e.se_note == kNotIdentified; });
  if (unidentified == 0 || f.check.boundary_probabilities == 0) return "";
  return "note: " + std::to_string(unidentified) + " estimates are not identified at this fit, where " +
         std::to_string(f.check.boundary_probabilities) +
         " rating probabilities are at the boundary (below 1e-8); they have no standard error and are not "
         "counted as parameters\n";
}

std::string local_fit_lines(const FitAnalysis& f, const std::vector<std::string>& raters) {
  constexpr size_t kPairsShown = 3;
  const ClassificationQuality& q = f.quality;
  char text[128];
  std::snprintf(text, sizeof text, "classification: entropy R2 %.3f, expected proportion misclassified %.3f; ",
                q.entropy_R2, q.misclassified);
  std::string s = std::string(text) + "average posterior by class";
  for (size_t c = 0; c < q.average_posterior.size(); ++c) {
    std::snprintf(text, sizeof text, "%s %.3f", c ? "," : "", q.average_posterior[c]);
    s += text;
  }
  if (f.residuals.empty()) return s + "\n";
  s += "\nlargest bivariate residuals (X2/df):";
  for (size_t k = 0; k < f.residuals.size() && k < kPairsShown; ++k) {
    const PairResidual& r = f.residuals[k];
    std::snprintf(text, sizeof text, "%s %s-%s %.2f", k ? "," : "", raters[static_cast<size_t>(r.a - 1)].c_str(),
                  raters[static_cast<size_t>(r.b - 1)].c_str(), r.ratio());
    s += text;
  }
  return s + "\n";
}

}  // namespace vornfit
