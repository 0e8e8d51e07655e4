// Numbers as vornfit's tables and CSV files write them.
#pragma once

#include <string>

namespace vornfit {

// With a fixed number of decimals, as printf's %.*f.
std::string fixed(double v, int decimals);

// The fewest digits that read back as the same double.
std::string shortest(double v);

}  // namespace vornfit
