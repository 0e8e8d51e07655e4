// How an archive (cereal's) writes and reads a fit's check, for the messages
// between ranks and the analysis that fit keeps.
#pragma once

#include "base/every_member.h"
#include "estimation/fit_check.h"

namespace vornfit {

template <class Archive>
void serialize(Archive& a, Likelihood& l) {
  every_member(a, l, l.LL, l.G2, l.X2, l.least_log_ratio);
}

template <class Archive>
void serialize(Archive& a, FitCheck& c) {
  every_member(a, c, c.lik, c.converged, c.flags, c.on_limit, c.boundary_probabilities);
}

}  // namespace vornfit
