// A small fitted design filled in by hand: 2 raters, 2 latent classes at -1
// and 1 of equal size, 2 categories, the full table of 4 cells, and rating
// probabilities of 0.8 for the category that matches the class. Its report
// was worked out by hand in fixtures/two_raters.OUTPUT.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "state/run_state.h"

namespace vorn::testing {

inline void set_title(RunState& st, std::string_view text) {
  for (int k = 1; k <= TITLECELLS; ++k) {
    for (int c = 0; c < 8; ++c) {
      const size_t at = static_cast<size_t>(4 * (k - 1) + c);
      st.TITLE[k].c[c] = (c < 4 && at < text.size()) ? text[at] : ' ';
    }
  }
}

// Rating probabilities of every item: `own` for the category of the class's
// own number, `other` for each of the rest.
inline void set_conditional(RunState& st, double own, double other) {
  for (int i = 1; i <= st.NITEM; ++i)
    for (int c = 1; c <= st.NCLASS; ++c)
      for (int j = 1; j <= st.NCAT; ++j) st.PCOND[i][c][j] = j == c ? own : other;
}

inline std::unique_ptr<RunState> two_raters() {
  auto st = std::make_unique<RunState>();
  set_title(*st, "Two raters, two classes");
  st->NITEM = 2;
  st->NCLASS = 2;
  st->NCAT = 2;
  st->NALPHA = 2;
  st->NTSET = 2;
  st->NPARM = 8;
  st->NEST = 2;
  st->KPRFRQ = st->KPRCND = st->KPRCLS = 1;
  st->NCELL = 4;
  const double freq[] = {0, 40, 10, 10, 40};
  const double expected[] = {0, 34, 16, 16, 34};
  for (int p = 1; p <= 4; ++p) {
    st->FREQ[p] = freq[p];
    st->EXPFRQ[p] = expected[p];
    st->PATT[p][1] = 1 + (p - 1) / 2;
    st->PATT[p][2] = 1 + (p - 1) % 2;
  }
  st->TOTFRQ = 100;
  st->CLOC[1] = -1;
  st->CLOC[2] = 1;
  st->CPROB[1] = st->CPROB[2] = 0.5;
  st->ALPHA[1] = 1;
  st->ALPHA[2] = 2;
  st->THRESH[1][2] = -0.5;
  st->THRESH[2][2] = 0.25;
  set_conditional(*st, 0.8, 0.2);
  st->GSQ = 7.202883549814565;
  st->NEVAL = 123;
  st->io.output = RecordFile("OUTPUT", 2);
  return st;
}

inline std::string read_fixture(const std::string& name) {
  std::ifstream in(std::filesystem::path(__FILE__).parent_path() / "fixtures" / name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The lines of a file's bytes, without their carriage return and line feed.
inline std::vector<std::string> lines_of(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(bytes.substr(start, end - start));
  return lines;
}

}  // namespace vorn::testing
