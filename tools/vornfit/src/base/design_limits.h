// The largest designs vornfit takes. Its model is sized at run time, so these
// guard only against a file that asks for absurd memory (a category "1000000"
// would make a million levels); the engine's smaller capacities decide only
// whether the engine can run a fit as well.
#pragma once

namespace vornfit {

inline constexpr int kMostRaters = 1000;
inline constexpr int kMostCategories = 100;
inline constexpr int kMostClasses = 50;
// The observed information is a square matrix of this order.
inline constexpr int kMostParameters = 5000;

}  // namespace vornfit
