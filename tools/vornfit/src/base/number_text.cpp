/*
 * Turns doubles, counts and name lists into text for tables and messages. The formatters that
 * limit width or precision start from fixed() and use another form only when its plain decimals
 * would be too wide or claim too much.
 */
#include "base/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace vornfit {

std::string fixed(double v, int decimals) {
  char text[400];  // room for the widest double with many decimals
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

std::string fixed_within(double v, int decimals, int width) {
  std::string s = fixed(v, decimals);
  // A width of 10 starts at 4 digits, as in "1.2345e+75". A minus sign or a three-digit exponent
  // takes one more character, and the loop then drops a digit.
  char text[32];
  // "d.", "e+dd": 6 characters besides the digits after the point.
  for (int digits = width - 6; static_cast<int>(s.size()) > width && digits >= 0; --digits) {
    std::snprintf(text, sizeof text, "%.*e", digits, v);
    s = text;
  }
  return s;
}

std::string bootstrap_p_text(double p, int replicates) {
  const double floor = 1.0 / (replicates + 1.0);
  if (p > floor) return fixed(p, 3);
  const int decimals = 1 - static_cast<int>(std::floor(std::log10(floor)));
  const double scale = std::pow(10.0, decimals);
  // Two significant digits, rounded up: B = 29 gives 0.0333, 3 decimals and "<= 0.034". The factor
  // just below 1 keeps a product a hair over 20 from becoming 21.
  std::string s = fixed(std::ceil(floor * scale * (1 - 1e-12)) / scale, decimals);
  s.erase(s.find_last_not_of('0') + 1);
  return "<= " + s;
}

std::string count_text(double v) {
  constexpr double kExactUpTo = 9007199254740992.0;  // 2^53
  if (std::fabs(v) <= kExactUpTo) return fixed(v, 0);
  char text[32];
  std::snprintf(text, sizeof text, "%.6e", v);
  return text;
}

std::string counted(long n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string joined(const std::vector<std::string>& names, const std::string& separator) {
  std::string s;
  for (const std::string& n : names) s += (s.empty() ? "" : separator) + n;
  return s;
}

std::string shortest(double v) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  // to_chars writes no terminating zero, so the end pointer bounds the string.
  return std::string(text, end);
}

}  // namespace vornfit
