#include "run/start_values.h"

#include <string>
#include <vector>

#include "model/parameters.h"
#include "records/layout.h"
#include "records/number_format.h"
#include "records/reader.h"
#include "records/run_error.h"

namespace vorn {
namespace {

constexpr int kFieldWidth = 22;

bool fits(double v, int decimals) {
  char field[kFieldWidth];
  render_fixed(v, kFieldWidth, decimals, field);
  return field[0] != '*';
}

// The layout of one line of the file. A value with too many integer digits
// for 17 decimals (10000 or more, -1000 or less) would print as asterisks that
// no later load can read: it gets as many decimals as the 22 columns hold, and
// one too wide even for no decimals gets the exponent form.
const Layout& value_layout(double v) {
  static const Layout kStartValue(R"((F22.17))");
  static const std::vector<Layout> kFewerDecimals = [] {
    std::vector<Layout> forms;
    for (int d = 0; d < 17; ++d) forms.emplace_back("(F22." + std::to_string(d) + ")");
    return forms;
  }();
  static const Layout kExponent(R"((E22.15))");

  if (fits(v, 17)) return kStartValue;
  for (int d = 16; d >= 0; --d) {
    if (fits(v, d)) return kFewerDecimals[static_cast<size_t>(d)];
  }
  return kExponent;
}

void save(RunState& st) {
  normalise_class_weights(st, class_weight_sum(st));
  RecordFile start("START", 3);
  for (int K = 1; K <= st.NPARM; ++K) start.write(value_layout(st.PARM[K]), {st.PARM[K]});
  start.close(*st.io.store);
}

void load(RunState& st) {
  InputFile in("START", 3, st.io.store->open_read("START", 3));
  int last_weight_line = 0;
  for (int K = 1; K <= st.NPARM; ++K) {
    read_free(in, {Target(st.PARM[K])});
    if (K == 2 * st.NCLASS) last_weight_line = in.record();
  }
  const double S = class_weight_sum(st);
  if (S == 0) throw RunError("START", 3, last_weight_line, "the class weights sum to 0, so they cannot be normalised");
  normalise_class_weights(st, S);
}

}  // namespace

void STARTV(RunState& st, int32_t mode) {
  if (mode == 1) {
    save(st);
  } else {
    load(st);
  }
}

}  // namespace vorn
