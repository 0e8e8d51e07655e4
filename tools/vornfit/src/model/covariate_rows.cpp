#include "model/covariate_rows.h"

#include <map>
#include <utility>

namespace vornfit {

CovariateRows covariate_rows(int NITEM, int NCAT, const std::vector<std::vector<int>>& patterns,
                             const std::vector<std::vector<double>>& covariates, std::vector<std::string> names,
                             MembershipForm form) {
  CovariateRows r;
  r.cases.NITEM = NITEM;
  r.cases.NCAT = NCAT;
  r.membership.form = form;
  r.membership.names = std::move(names);
  std::map<std::vector<double>, uint32_t> profile;
  std::map<std::pair<std::vector<int>, uint32_t>, size_t> row;
  for (size_t n = 0; n < patterns.size(); ++n) {
    const auto [p, new_profile] = profile.try_emplace(covariates[n], static_cast<uint32_t>(profile.size()));
    if (new_profile) r.membership.profiles.push_back(covariates[n]);
    const auto [k, new_row] = row.try_emplace({patterns[n], p->second}, r.cases.patterns.size());
    if (new_row) {
      r.cases.patterns.push_back(patterns[n]);
      r.cases.freq.push_back(0);
      r.membership.profile_of.push_back(p->second);
    }
    r.cases.freq[k->second] += 1;
    r.cases.N += 1;
  }
  return r;
}

}  // namespace vornfit
