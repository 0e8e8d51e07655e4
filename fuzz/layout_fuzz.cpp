// Random layouts and values through the layout parser and the record writer.
// Input: a layout notation, a line feed, then the values, each a tag byte
// (integer, real or text) followed by its 4 or 8 raw bytes, so that every bit
// pattern of a double (NaN, infinities, subnormals) reaches the renderers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "layout_work.h"
#include "records/channels.h"
#include "records/layout.h"
#include "records/run_error.h"

namespace {

using vorn::Value;

struct Values {
  std::vector<Value> values;
  std::vector<vorn::TextCell> cells;  // the text values refer to these
};

Values values_of(std::string_view bytes) {
  Values v;
  // Room for every text value (9 bytes each), so that the cells never move
  // while values refer to them.
  v.cells.reserve(bytes.size() / 9 + 1);
  size_t pos = 0;
  auto take = [&](void* out, size_t n) {
    if (bytes.size() - pos < n) return false;
    std::memcpy(out, bytes.data() + pos, n);
    pos += n;
    return true;
  };
  while (pos < bytes.size() && v.values.size() < 200) {
    const uint8_t tag = static_cast<uint8_t>(bytes[pos++]) % 3;
    if (tag == 0) {
      int32_t i;
      if (!take(&i, sizeof i)) break;
      v.values.emplace_back(i);
    } else if (tag == 1) {
      double d;
      if (!take(&d, sizeof d)) break;
      v.values.emplace_back(d);
    } else {
      vorn::TextCell c;
      if (!take(c.c, sizeof c.c)) break;
      v.cells.push_back(c);
      v.values.emplace_back(v.cells.back());
    }
  }
  return v;
}

// Every line of a record file ends with carriage return and line feed.
void check_record_lines(const vorn::RecordFile& f) {
  const std::string& b = f.bytes();
  int ends = 0;
  for (size_t k = 0; k + 1 < b.size(); ++k) ends += b[k] == '\r' && b[k + 1] == '\n';
  if (b.size() < 2 * static_cast<size_t>(f.lines()) || ends < f.lines() ||
      (f.lines() > 0 && b.compare(b.size() - 2, 2, "\r\n") != 0))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  const size_t nl = in.find('\n');
  if (nl == std::string_view::npos) return 0;
  std::string_view notation = in.substr(0, nl);
  Values v = values_of(in.substr(nl + 1));
  try {
    const vorn::Layout layout(notation);
    if (!fuzz::layout_work_is_small(layout, v.values.size())) return 0;
    vorn::RecordFile file("OUTPUT", 2);
    vorn::Console console;
    for (vorn::LineSink* sink : {static_cast<vorn::LineSink*>(&file), static_cast<vorn::LineSink*>(&console)}) {
      try {
        sink->write(layout, v.values);
      } catch (const vorn::RunError& e) {
        // The layouts are the program's own text, so only the naming is checked.
        if (std::strstr(e.what(), "(channel ") == nullptr) std::abort();
      }
    }
    check_record_lines(file);
  } catch (const std::invalid_argument&) {
    // a malformed notation is refused when the layout is built
  }
  return 0;
}
