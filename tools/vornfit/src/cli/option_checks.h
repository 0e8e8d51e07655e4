// Checks of the numeric options, in place of CLI11's ranges, whose messages
// run to the largest double, and of its reading of a seed, which takes -1 as
// 2^64 - 1. A refused value ends the command as one that cannot be read:
// "--starts: must be at least 1".
#pragma once

#include <CLI/CLI.hpp>

namespace vornfit {

// A whole number of at least `least`.
CLI::Validator at_least(int least);

// A seed: digits only, from 0 to 2^64 - 1.
CLI::Validator seed_number();

}  // namespace vornfit
