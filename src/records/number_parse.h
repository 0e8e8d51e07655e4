// Conversion of the text of one input value to a number, shared by the
// free-format and fixed-field readers. A value is an optional sign, digits,
// an optional point with further digits, and an optional exponent: E or D
// (either case) with an optional sign and digits, or a sign directly followed
// by digits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vorn {

// The text of an input value as an error message shows it: in double quotes,
// every byte that is not printable ASCII as \xNN, and a text longer than 40
// characters cut short with "...", so that a binary or megabyte-long field
// still gives one short, readable line.
std::string quoted(std::string_view text);

// What is wrong with a value that begins with the bytes EF BB BF, the UTF-8
// byte-order mark that some editors put at the start of a file; empty when
// the text does not begin with it.
std::string byte_order_mark_problem(std::string_view text);

// Each returns an empty string on success, else what is wrong with the text.
std::string parse_integer(std::string_view text, int32_t& out);
// implied_decimals: when the text has no point, its last digits that many
// places are taken as decimals (fixed fields); 0 in free format.
std::string parse_real(std::string_view text, int implied_decimals, double& out);

}  // namespace vorn
