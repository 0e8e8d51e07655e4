/*
 * Collapses individual rows into weighted counts in two passes: the first finds the weighted
 * covariate means, the second centres each row and merges equal ones. The centre must be complete
 * before any profile is stored, since profiles are kept and compared in centred form.
 */
#include "model/covariate_rows.h"

#include <map>
#include <utility>

namespace vornfit {

CovariateRows covariate_rows(int NITEM, int NCAT, const std::vector<std::vector<int>>& patterns,
                             const std::vector<std::vector<double>>& covariates, std::vector<std::string> names,
                             MembershipForm form, const std::vector<double>& weights) {
  CovariateRows r;
  r.cases.NITEM = NITEM;
  r.cases.NCAT = NCAT;
  r.membership.form = form;
  r.membership.names = std::move(names);
  auto weight = [&](size_t n) { return weights.empty() ? 1.0 : weights[n]; };
  r.membership.centre.assign(r.membership.names.size(), 0.0);
  double total = 0;
  for (size_t n = 0; n < covariates.size(); ++n) {
    total += weight(n);
    for (size_t j = 0; j < r.membership.centre.size(); ++j) r.membership.centre[j] += weight(n) * covariates[n][j];
  }
  for (double& c : r.membership.centre) c = total > 0 ? c / total : 0.0;
  std::map<std::vector<double>, uint32_t> profile;
  std::vector<double> x;
  std::map<std::pair<std::vector<int>, uint32_t>, size_t> row;
  for (size_t n = 0; n < patterns.size(); ++n) {
    const double w = weight(n);
    if (w == 0) continue;  // a row of no case is no observed pattern
    // Equal covariates lose the same centre and stay bitwise equal, so the exact map lookup still
    // merges them.
    x = covariates[n];
    for (size_t j = 0; j < x.size(); ++j) x[j] -= r.membership.centre[j];
    // The map's size before insertion is the new profile's index, matching the push_back below.
    // Covariates 1 and 3 of equal weight have centre 2 and become profiles 0 (-1) and 1 (+1).
    const auto [p, new_profile] = profile.try_emplace(x, static_cast<uint32_t>(profile.size()));
    if (new_profile) r.membership.profiles.push_back(x);
    const auto [k, new_row] = row.try_emplace({patterns[n], p->second}, r.cases.patterns.size());
    if (new_row) {
      r.cases.patterns.push_back(patterns[n]);
      r.cases.freq.push_back(0);
      r.membership.profile_of.push_back(p->second);
    }
    r.cases.freq[k->second] += w;
    r.cases.N += w;
  }
  return r;
}

}  // namespace vornfit
