/*
 * Turns the text of one input value into a 32-bit integer or a double, and words the problem when
 * it cannot. Both parsers first rule out a byte-order mark, then check the text down to its last
 * character. They write the output argument only on success, so after a failure the variable still
 * holds its old value.
 */
#include "records/number_parse.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace vorn {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_sign(char c) { return c == '+' || c == '-'; }

// The parts of a real value, as written.
struct RealParts {
  bool negative = false;
  std::string digits;     // mantissa digits, the point removed
  int point_pos = -1;     // digits before the point; -1 when there is no point
  long exponent = 0;
  bool ok = false;
};

RealParts split_real(std::string_view t) {
  RealParts r;
  size_t i = 0;
  if (i < t.size() && is_sign(t[i])) r.negative = t[i++] == '-';
  while (i < t.size() && is_digit(t[i])) r.digits.push_back(t[i++]);
  if (i < t.size() && t[i] == '.') {
    r.point_pos = static_cast<int>(r.digits.size());
    ++i;
    while (i < t.size() && is_digit(t[i])) r.digits.push_back(t[i++]);
  }
  // The point may stand first or last, so "5." and ".5" pass, while "." and "+" have no digit and
  // fail here.
  if (r.digits.empty()) return r;
  if (i < t.size()) {
    char c = t[i];
    // A bare sign is not consumed here, so that the sign step below sees it: "1.5+3" reads like
    // "1.5E+3".
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') ++i;
    else if (!is_sign(c)) return r;
    bool neg = false;
    if (i < t.size() && is_sign(t[i])) neg = t[i++] == '-';
    if (i == t.size()) return r;
    long e = 0;
    while (i < t.size() && is_digit(t[i])) {
      // Growth stops once e reaches 100000, so e never exceeds 999999 and cannot overflow; further
      // digits are still consumed, or the end check below would refuse them.
      if (e < 100000) e = e * 10 + (t[i] - '0');
      ++i;
    }
    if (i != t.size()) return r;
    r.exponent = neg ? -e : e;
  }
  r.ok = true;
  return r;
}

}  // namespace

std::string quoted(std::string_view text) {
  constexpr size_t kShown = 40;
  static const char kHex[] = "0123456789ABCDEF";
  std::string q = "\"";
  // The bytes must be unsigned: a negative char would give an index outside kHex.
  for (unsigned char c : text.substr(0, kShown)) {
    if (c >= 0x20 && c < 0x7f) {
      q.push_back(static_cast<char>(c));
    } else {
      q += "\\x";
      q.push_back(kHex[c >> 4]);
      q.push_back(kHex[c & 15]);
    }
  }
  if (text.size() > kShown) q += "...";
  return q + "\"";
}

std::string byte_order_mark_problem(std::string_view text) {
  if (text.substr(0, 3) != "\xEF\xBB\xBF") return {};
  return "a UTF-8 byte-order mark (bytes EF BB BF) stands where a number is expected; "
         "the file must be saved without it";
}

std::string parse_integer(std::string_view text, int32_t& out) {
  if (std::string bom = byte_order_mark_problem(text); !bom.empty()) return bom;
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && is_sign(text[i])) negative = text[i++] == '-';
  if (i == text.size()) return quoted(text) + " is not an integer";
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (!is_digit(text[i])) return quoted(text) + " is not an integer";
    v = v * 10 + (text[i] - '0');
    // The limit is one above the largest int32_t so that "-2147483648" gets through; the same
    // digits without a minus are refused after the loop. Testing at each digit keeps v far from
    // overflow.
    if (v > 2147483648LL) return quoted(text) + " is outside the range of a 32-bit integer";
  }
  if (negative) v = -v;
  if (v > 2147483647LL) return quoted(text) + " is outside the range of a 32-bit integer";
  out = static_cast<int32_t>(v);
  return {};
}

std::string parse_real(std::string_view text, int implied_decimals, double& out) {
  if (std::string bom = byte_order_mark_problem(text); !bom.empty()) return bom;
  RealParts r = split_real(text);
  if (!r.ok) return quoted(text) + " is not a number";
  // Decimal scale of the digit string as an integer: digits * 10^scale.
  long frac_digits = r.point_pos < 0 ? implied_decimals : static_cast<long>(r.digits.size()) - r.point_pos;
  long scale = r.exponent - frac_digits;
  // strtod gets neither a point, whose form depends on the locale, nor a D exponent, which it does
  // not know.
  std::string normal = (r.negative ? "-" : "") + r.digits + "e" + std::to_string(scale);
  errno = 0;
  double v = std::strtod(normal.c_str(), nullptr);
  // ERANGE can also report a value too small for a double; only infinity is refused, and a tiny
  // value is stored as strtod returns it.
  if (errno == ERANGE && std::isinf(v)) return quoted(text) + " is too large for a double-precision number";
  out = v;
  return {};
}

}  // namespace vorn
