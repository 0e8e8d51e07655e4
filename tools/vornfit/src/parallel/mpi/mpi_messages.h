// What the ranks send each other (ranks.h): a fit, with its job index, and
// the whole run that every rank receives at the end, as cereal's portable
// binary archive. Doubles travel as their bits, so that every rank writes
// the same numbers as the one that fitted them.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "parallel/fit_pool.h"

namespace vornfit {

std::string packed_fit(size_t job, const StartOutput& f);
std::pair<size_t, StartOutput> unpacked_fit(const std::string& bytes);

std::string packed_run(const StartsRun& run);
StartsRun unpacked_run(const std::string& bytes);

}  // namespace vornfit
