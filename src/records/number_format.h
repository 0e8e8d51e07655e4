// Rendering of one value into one field. The decimal digits come from the
// exact binary value: rounding is to nearest with ties away from zero (half a
// unit of the last printed place added to the magnitude, the excess cut), and
// at most 16 significant digits are kept, later positions printing as 0. A
// value that does not fit, or is not finite, fills its field with asterisks.
#pragma once

#include <cstdint>

namespace vorn {

// Each writes exactly `width` characters into out.
void render_int(int64_t v, int width, char* out);
void render_fixed(double v, int width, int decimals, char* out);
void render_exp(double v, int width, int decimals, char* out);

// The exact decimal digits of |v| rounded at `decimals` places after the
// point, with at most 16 significant digits: writes the digits of the rounded
// magnitude times 10^decimals (no leading zeros; "0" for zero) and returns
// their count.
// Takes a 128-bit integer route where the magnitude and the decimals allow,
// else fixed_digits_by_expansion.
int fixed_digits(double v, int decimals, char* digits);

// fixed_digits by the general route for every value: the digits of the exact
// decimal expansion of |v|, rounded.
int fixed_digits_by_expansion(double v, int decimals, char* digits);

}  // namespace vorn
