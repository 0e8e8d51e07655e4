#include "run/data_file.h"

#include <cmath>
#include <string>
#include <vector>

#include "records/reader.h"
#include "records/run_error.h"

namespace vorn {
namespace {

void read_full_table(RunState& st) {
  std::vector<Target> targets;
  targets.reserve(static_cast<size_t>(st.NCELL));
  for (int p = 1; p <= st.NCELL; ++p) targets.emplace_back(st.FREQ[p]);
  // The table is one read statement, so each cell's line is noted as it is
  // read: a refusal names the line the value stood on.
  std::vector<int32_t> lines(static_cast<size_t>(st.NCELL), 0);
  read_free(st.io.data, targets, lines.data());
  for (int p = 1; p <= st.NCELL; ++p)
    if (st.FREQ[p] < 0)
      throw RunError(st.io.data.name(), st.io.data.channel(), lines[static_cast<size_t>(p - 1)],
                     "the frequency of cell " + std::to_string(p) + " is negative");
}

void read_pattern(RunState& st, int p) {
  std::vector<Target> targets;
  targets.reserve(MAXITEM + 1);
  for (int i = 1; i <= st.NITEM; ++i) targets.emplace_back(st.PATT[p][i]);
  targets.emplace_back(st.FREQ[p]);
  read_free(st.io.data, targets);
  for (int i = 1; i <= st.NITEM; ++i) {
    const int32_t cat = st.PATT[p][i];
    if (cat < 1 || cat > st.NCAT)
      st.io.data.fail("pattern " + std::to_string(p) + " gives item " + std::to_string(i) +
                      " the category " + std::to_string(cat) + ", outside 1 to " +
                      std::to_string(st.NCAT));
  }
  if (st.FREQ[p] < 0) st.io.data.fail("the frequency of pattern " + std::to_string(p) + " is negative");
}

void read_pattern_list(RunState& st) {
  read_free(st.io.data, {Target(st.NCELL)});
  if (st.NCELL < 0) st.io.data.fail("the pattern count " + std::to_string(st.NCELL) + " is negative");
  if (st.NCELL > MAXCELL)
    st.io.data.fail("the pattern count " + std::to_string(st.NCELL) + " is above " +
                    std::to_string(MAXCELL));
  for (int p = 1; p <= st.NCELL; ++p) read_pattern(st, p);
}

}  // namespace

int32_t truncated_power(int32_t base, int32_t exponent) {
  return static_cast<int32_t>(std::pow(static_cast<double>(base), static_cast<double>(exponent)));
}

void DATAIN(RunState& st) {
  st.TOTFRQ = 0;
  st.NCELL = truncated_power(st.NCAT, st.NITEM);
  if (st.KDATA != 1)
    read_full_table(st);
  else
    read_pattern_list(st);

  for (int p = 1; p <= st.NCELL; ++p) st.TOTFRQ = (double)((LD)st.TOTFRQ + (LD)st.FREQ[p]);
  // Every expected frequency is a share of the total; without cases there is
  // nothing to fit and the chi-square would divide by nothing.
  if (st.TOTFRQ == 0) st.io.data.fail("the frequencies sum to 0");
}

}  // namespace vorn
