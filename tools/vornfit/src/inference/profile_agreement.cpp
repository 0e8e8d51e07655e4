/*
 * Turns a fit whose cases fall into profiles into latent points once, and judges both the raters'
 * agreement and the panel design by those same points. The agreement tables also need each
 * pattern's profile, which the membership already holds and the groups have built here.
 */
#include "inference/profile_agreement.h"

namespace vornfit {

FitAgreement membership_agreement(const MembershipFit& f, const std::vector<int>& chosen, int threads) {
  const LatentPoints x = membership_points(f.model, f.membership, f.best().parm);
  return {rater_agreement(f.model, x, f.membership.profile_of), panel_design(x, chosen, threads)};
}

RatingModel pooled_cases(const std::vector<RatingModel>& groups) {
  RatingModel all = groups.front();
  for (size_t g = 1; g < groups.size(); ++g) {
    all.patterns.insert(all.patterns.end(), groups[g].patterns.begin(), groups[g].patterns.end());
    all.freq.insert(all.freq.end(), groups[g].freq.begin(), groups[g].freq.end());
    all.N += groups[g].N;
  }
  return all;
}

FitAgreement group_agreement(const GroupFit& f, const std::vector<int>& chosen, int threads) {
  const LatentPoints x = group_points(f.groups, f.parm);
  std::vector<uint32_t> group_of;
  // Follows the order in which pooled_cases appends the patterns: groups of 2 and 3 patterns give
  // 0 0 1 1 1.
  for (size_t g = 0; g < f.groups.size(); ++g) group_of.insert(group_of.end(), f.groups[g].patterns.size(), static_cast<uint32_t>(g));
  return {rater_agreement(pooled_cases(f.groups), x, group_of), panel_design(x, chosen, threads)};
}

}  // namespace vornfit
