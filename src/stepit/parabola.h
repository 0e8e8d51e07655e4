// The three-point parabola that closes every run of doublings: through the
// value fback half a step behind the last point reached, fmid at that point
// and fahead one full step (t) ahead of it. Its vertex lies at r·t from the
// middle point.
#pragma once

namespace vorn {

// Expansion factor of every doubling, and so of the parabola's spacing.
inline constexpr int kExpansion = 2;

// r for a one-parameter doubling run; 0 when the three values leave the
// vertex undefined (a zero denominator).
double closing_vertex(double fback, double fmid, double fahead);

// r for a ridge extrapolation, whose denominator is kept at full precision.
// Returns false, leaving r alone, when the denominator is 0 (equal values
// give no vertex), so that the parabola trial is skipped.
bool ridge_vertex(double fback, double fmid, double fahead, double& r);

}  // namespace vorn
