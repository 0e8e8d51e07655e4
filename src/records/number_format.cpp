#include "records/number_format.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace vorn {
namespace {

constexpr int kMaxSignificant = 16;

void fill_asterisks(int width, char* out) { std::memset(out, '*', static_cast<size_t>(width)); }

// Keeps the leading 16 significant digits, the rest becoming 0.
void keep_significant(char* digits, int n) {
  for (int k = kMaxSignificant; k < n; ++k) digits[k] = '0';
}

// Step 1: the exact decimal expansion of |v| (finite), as an integer-part
// string and a fraction string. A double has at most 1074 fractional digits.
struct Exact {
  char buf[1500];
  const char* int_part;
  int int_len;
  const char* frac;
  int frac_len;
};

void exact_decimal(double v, Exact& x) {
  int e2 = 0;
  std::frexp(v, &e2);
  int frac_digits = 53 - e2;  // enough to hold every binary fraction digit
  if (frac_digits < 0) frac_digits = 0;
  if (frac_digits > 1074) frac_digits = 1074;
  auto r = std::to_chars(x.buf, x.buf + sizeof x.buf, std::fabs(v), std::chars_format::fixed, frac_digits);
  int len = static_cast<int>(r.ptr - x.buf);
  const char* dot = static_cast<const char*>(std::memchr(x.buf, '.', static_cast<size_t>(len)));
  x.int_part = x.buf;
  if (dot == nullptr) {
    x.int_len = len;
    x.frac = x.buf + len;
    x.frac_len = 0;
  } else {
    x.int_len = static_cast<int>(dot - x.buf);
    x.frac = dot + 1;
    x.frac_len = len - x.int_len - 1;
  }
}

// Adds one unit at the last digit of digits[0..n), returning the new count
// (one more when the carry runs out of the front).
int increment(char* digits, int n) {
  for (int k = n - 1; k >= 0; --k) {
    if (digits[k] != '9') {
      ++digits[k];
      return n;
    }
    digits[k] = '0';
  }
  std::memmove(digits + 1, digits, static_cast<size_t>(n));
  digits[0] = '1';
  return n + 1;
}

// The digit of the expansion at position k of its digit string, the integer
// digits followed by the fraction ('0' beyond the end).
char digit_at(const Exact& x, int k) {
  if (k < x.int_len) return x.int_part[k];
  return k - x.int_len < x.frac_len ? x.frac[k - x.int_len] : '0';
}

// Step 2: the digits of the expansion up to `places` after the point,
// rounded there (ties away from zero), without leading zeros ("0" for
// none). Returns their count.
int rounded_digits(const Exact& x, int places, char* digits) {
  const int keep = x.int_len + places;
  int k = 0;
  while (k < keep && digit_at(x, k) == '0') ++k;
  int len = 0;
  for (; k < keep; ++k) digits[len++] = digit_at(x, k);
  if (digit_at(x, keep) >= '5') len = increment(digits, len);
  if (len == 0) digits[len++] = '0';
  return len;
}

// The decimal exponent X of a nonzero expansion: |v| = 0.d1d2... * 10^X.
int decimal_exponent(const Exact& x) {
  int k = 0;
  while (digit_at(x, k) == '0') ++k;
  return x.int_len - k;
}

// Exact rounding of |v| * 10^decimals in 128-bit integers, for the common
// case of a moderate magnitude and few decimals. Returns false when the value
// is outside that range.
bool scaled_fast(double v, int decimals, unsigned __int128& n) {
  double a = std::fabs(v);
  if (!(a < 9.2e18) || decimals > 18) return false;
  if (a == 0) {
    n = 0;
    return true;
  }
  int e2 = 0;
  double f = std::frexp(a, &e2);
  uint64_t m = static_cast<uint64_t>(std::ldexp(f, 53));
  int shift = e2 - 53;  // a = m * 2^shift
  unsigned __int128 p10 = 1;
  for (int k = 0; k < decimals; ++k) p10 *= 10;
  unsigned __int128 num = static_cast<unsigned __int128>(m) * p10;
  if (shift >= 0) {
    n = (num << shift);
  } else {
    int s = -shift;
    if (s >= 127) {
      n = 0;  // num < 2^114: below half a unit
    } else {
      n = (num >> s) + ((num >> (s - 1)) & 1);
    }
  }
  return true;
}

int digits_of(unsigned __int128 n, char* out) {
  char tmp[48];
  int len = 0;
  do {
    tmp[len++] = static_cast<char>('0' + static_cast<int>(n % 10));
    n /= 10;
  } while (n != 0);
  for (int k = 0; k < len; ++k) out[k] = tmp[len - 1 - k];
  return len;
}

// Right-aligns text[0..len) in the field, blanks first.
void place_right(const char* text, int len, int width, char* out) {
  std::memset(out, ' ', static_cast<size_t>(width - len));
  std::memcpy(out + width - len, text, static_cast<size_t>(len));
}

// The start of a real field whose number needs `chars` columns after its
// sign: blanks, the sign, and a 0 before the point when zero_allowed and a
// column is free. Returns where the number's characters go, or null after
// filling a field too narrow for them with asterisks.
char* field_start(int width, int chars, bool negative, bool zero_allowed, char* out) {
  int free_cols = width - chars - (negative ? 1 : 0);
  if (free_cols < 0) {
    fill_asterisks(width, out);
    return nullptr;
  }
  bool leading_zero = zero_allowed && free_cols >= 1;
  if (leading_zero) --free_cols;
  char* p = out;
  std::memset(p, ' ', static_cast<size_t>(free_cols));
  p += free_cols;
  if (negative) *p++ = '-';
  if (leading_zero) *p++ = '0';
  return p;
}

}  // namespace

int fixed_digits_by_expansion(double v, int decimals, char* digits) {
  Exact x;
  exact_decimal(v, x);
  const int len = rounded_digits(x, decimals, digits);
  keep_significant(digits, len);
  return len;
}

int fixed_digits(double v, int decimals, char* digits) {
  unsigned __int128 n = 0;
  if (!scaled_fast(v, decimals, n)) return fixed_digits_by_expansion(v, decimals, digits);
  const int len = digits_of(n, digits);
  keep_significant(digits, len);
  return len;
}

void render_int(int64_t v, int width, char* out) {
  char text[24];
  auto r = std::to_chars(text, text + sizeof text, v);
  int len = static_cast<int>(r.ptr - text);
  if (len > width) return fill_asterisks(width, out);
  place_right(text, len, width, out);
}

void render_fixed(double v, int width, int decimals, char* out) {
  if (!std::isfinite(v)) return fill_asterisks(width, out);
  // Digits of the rounded magnitude: up to 309 integer digits and the decimals.
  char digits[1500];
  if (decimals > 1000) return fill_asterisks(width, out);
  int n = fixed_digits(v, decimals, digits);
  bool zero = (n == 1 && digits[0] == '0');
  bool negative = std::signbit(v) && !zero;
  int int_digits = n > decimals ? n - decimals : 0;
  if (zero) int_digits = 0;

  char* p = field_start(width, int_digits + 1 + decimals, negative, int_digits == 0, out);
  if (p == nullptr) return;
  std::memcpy(p, digits, static_cast<size_t>(int_digits));
  p += int_digits;
  *p++ = '.';
  // The fraction: the last `decimals` digits, zero-padded on the left.
  int frac_have = n - int_digits;
  if (zero) frac_have = 0;
  std::memset(p, '0', static_cast<size_t>(decimals - frac_have));
  p += decimals - frac_have;
  std::memcpy(p, digits + (n - frac_have), static_cast<size_t>(frac_have));
}

void render_exp(double v, int width, int decimals, char* out) {
  if (!std::isfinite(v) || decimals < 1 || decimals > 1000) return fill_asterisks(width, out);
  char mant[1100];
  int exp10 = 0;
  bool negative = false;
  if (v == 0) {
    std::memset(mant, '0', static_cast<size_t>(decimals));
  } else {
    negative = std::signbit(v);
    Exact x;
    exact_decimal(v, x);
    exp10 = decimal_exponent(x);
    // `decimals` significant digits, or one more when the carry ran out in
    // front: 0.999.. became 1.000.., a power of ten higher.
    if (rounded_digits(x, decimals - exp10, mant) > decimals) ++exp10;
    keep_significant(mant, decimals);
  }

  char* p = field_start(width, decimals + 1 + 4, negative, true, out);
  if (p == nullptr) return;
  *p++ = '.';
  std::memcpy(p, mant, static_cast<size_t>(decimals));
  p += decimals;
  int mag = exp10 < 0 ? -exp10 : exp10;
  if (mag <= 99) {
    *p++ = 'E';
    *p++ = exp10 < 0 ? '-' : '+';
    *p++ = static_cast<char>('0' + mag / 10);
    *p++ = static_cast<char>('0' + mag % 10);
  } else {
    *p++ = exp10 < 0 ? '-' : '+';
    *p++ = static_cast<char>('0' + mag / 100);
    *p++ = static_cast<char>('0' + mag / 10 % 10);
    *p++ = static_cast<char>('0' + mag % 10);
  }
}

}  // namespace vorn
