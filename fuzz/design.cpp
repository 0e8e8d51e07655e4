/*
 * Turns arbitrary bytes into the INPUT, DATA and START texts of one model design. A byte reader
 * supplies each choice in a fixed order: the sizes and options first, then the control lines, the
 * frequencies and the start values. The sizes are cut to the limits before any text is written,
 * since the number of lines depends on them.
 */
#include "design.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace fuzz {
namespace {

constexpr int kEvaluations = 150;
constexpr int kMostCells = 64;  // keeps each of the evaluations short

class Bytes {
 public:
  explicit Bytes(std::string_view b) : b_(b) {}
  // Past the end each byte reads as 0, so input of any length gives a whole design.
  unsigned u8() { return pos_ < b_.size() ? static_cast<unsigned char>(b_[pos_++]) : 0u; }
  // A finite double: the next 8 bytes as they are when they form one, else a small value.
  double real() {
    uint64_t bits = 0;
    for (int k = 0; k < 8; ++k) bits |= static_cast<uint64_t>(u8()) << (8 * k);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    // An infinity or NaN becomes a value from -10 to 9.9 in steps of 0.1.
    return std::isfinite(v) ? v : static_cast<double>(bits % 200) / 10 - 10;
  }
  // Mostly a small multiple of 1/4, sometimes any finite double.
  double value() { return (u8() & 7) == 0 ? real() : static_cast<double>(u8() % 64) / 4; }
  double frequency() { return std::fabs(value()); }

 private:
  std::string_view b_;
  size_t pos_ = 0;
};

std::string line(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return std::string(buf) + "\r\n";
}
std::string switch_line(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%4d", v);
  return std::string(buf) + "\r\n";
}

}  // namespace

DesignFiles design_from(std::string_view bytes) {
  Bytes in(bytes);
  const int NCLASS = 1 + static_cast<int>(in.u8() % 9);
  const int NCAT = 2 + static_cast<int>(in.u8() % 8);
  int NITEM = 1 + static_cast<int>(in.u8() % 30);
  const unsigned options = in.u8();
  const int KEQERR = static_cast<int>(options & 1), KOGIVE = static_cast<int>(options >> 1 & 1),
            KTHRES = static_cast<int>(options >> 2 & 3) % 3;
  // Counts again at each call, as NITEM falls until at most 70 parameters remain and the full
  // table's cells fit in 32 bits. With 9 classes, 9 categories and separate errors and thresholds
  // the count is 18 + 9 * NITEM, so 30 items drop to 5, giving 63.
  auto parameters = [&] {
    const int NALPHA = KEQERR == 1 ? 1 : NITEM, NTSET = KTHRES > 0 ? 1 : NITEM;
    return 2 * NCLASS + (NCAT - 1) * NTSET + NALPHA + (KTHRES == 1 ? NITEM - 1 : 0);
  };
  while (parameters() > 70 || std::pow(NCAT, NITEM) > 2147483647.0) --NITEM;
  const int NPARM = parameters();
  const double cells = std::pow(NCAT, NITEM);
  const int KDATA = (options & 16) != 0 && cells <= kMostCells ? 0 : 1;

  DesignFiles f;
  f.input = "Design from fuzz bytes\r\n" + std::to_string(kEvaluations) + "\r\n" + switch_line(1);
  for (int v : {NCLASS, NCAT, NITEM, KDATA, KEQERR, KOGIVE, KTHRES})
    f.input += switch_line(v);
  for (int k = 5; k <= 7; ++k) f.input += switch_line(static_cast<int>(options >> k & 1));
  const int fixed = static_cast<int>(in.u8() % 4);
  // Up to three of the ten lines get a number from 0 to NPARM + 1, so repeats and one past the
  // last parameter occur.
  for (int k = 0; k < 10; ++k) f.input += switch_line(k < fixed ? static_cast<int>(in.u8() % (NPARM + 2)) : 0);

  if (KDATA == 0) {
    for (int p = 0; p < static_cast<int>(cells); ++p) f.data += line("%.17g", in.frequency());
  } else {
    const int NCELL = 1 + static_cast<int>(in.u8() % kMostCells);
    f.data = std::to_string(NCELL) + "\r\n";
    for (int p = 0; p < NCELL; ++p) {
      for (int i = 0; i < NITEM; ++i) f.data += std::to_string(1 + in.u8() % NCAT) + " ";
      f.data += line("%.17g", in.frequency());
    }
  }
  for (int k = 0; k < NPARM; ++k) f.start += line("%.17g", in.value());
  return f;
}

}  // namespace fuzz
