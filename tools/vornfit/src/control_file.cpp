/*
 * Converts between ControlFile and the text of vorn's control file. Writing lays the fields out
 * line by line; reading hands the bytes to vorn's own reader and copies its run state back, so a
 * file means here what it means to vorn. Both directions walk one table of switch lines, which
 * keeps their order the same.
 */
#include "control_file.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "model/parameters.h"
#include "model_terms.h"
#include "number_text.h"
#include "records/number_parse.h"
#include "records/run_error.h"
#include "run/control_file.h"
#include "state/run_state.h"
#include "tool_error.h"

namespace vornfit {
namespace {

constexpr int kFieldWidth = 10;
constexpr int kFewestDecimals = 2;
// Four characters to each title cell; control_text cuts a longer title here.
constexpr size_t kTitleWidth = 4 * vorn::TITLECELLS;

// Lines 3 to 13, in their order: the same value in the control file and in
// the run state that vorn reads it into.
struct SwitchLine {
  int32_t ControlFile::*control;
  int32_t vorn::RunState::*state;
};
// The order of the entries is the order of the lines in the file, so moving one changes the format
// that control_text writes.
constexpr SwitchLine kSwitchLines[] = {
    {&ControlFile::KSTART, &vorn::RunState::KSTART}, {&ControlFile::NCLASS, &vorn::RunState::NCLASS},
    {&ControlFile::NCAT, &vorn::RunState::NCAT},     {&ControlFile::NITEM, &vorn::RunState::NITEM},
    {&ControlFile::KDATA, &vorn::RunState::KDATA},   {&ControlFile::KEQERR, &vorn::RunState::KEQERR},
    {&ControlFile::KOGIVE, &vorn::RunState::KOGIVE}, {&ControlFile::KTHRES, &vorn::RunState::KTHRES},
    {&ControlFile::KPRFRQ, &vorn::RunState::KPRFRQ}, {&ControlFile::KPRCND, &vorn::RunState::KPRCND},
    {&ControlFile::KPRCLS, &vorn::RunState::KPRCLS},
};

std::string switch_line(int32_t v) {
  char field[32];
  std::snprintf(field, sizeof field, "%4d", v);
  return std::string(field) + "\r\n";
}

// Asks for exact equality, not closeness, and uses vorn's own number reader, since that is what
// will read the field.
bool reads_back(const std::string& field, double v) {
  double back = 0;
  return vorn::parse_real(field, kFewestDecimals, back).empty() && back == v;
}

}  // namespace

// Entries of FIXLST outside 1 to the number of start values are skipped: with 10 start values, 3,
// 0, 12 leaves only parameter 3. Parameters are numbered from 1, so number K is c.start[K - 1].
RatingModel model_of(const ControlFile& c, RatingModel cases) {
  std::vector<int> fixed;
  for (int32_t K : c.FIXLST)
    if (K >= 1 && K <= static_cast<int32_t>(c.start.size())) fixed.push_back(K);
  return with_design(std::move(cases), c.NCLASS, c.KEQERR, c.KTHRES, c.KOGIVE, std::move(fixed));
}

bool ControlFile::held_fixed(int K) const { return std::find(FIXLST.begin(), FIXLST.end(), K) != FIXLST.end(); }

std::string start_field(double v) {
  std::string best;
  for (int d = kFewestDecimals; d <= kFieldWidth - 2; ++d) {
    std::string text = fixed(v, d);
    if (text.size() > static_cast<size_t>(kFieldWidth)) break;
    best = std::move(text);
    if (reads_back(best, v)) break;
  }
  return std::string(static_cast<size_t>(kFieldWidth) - std::min(best.size(), static_cast<size_t>(kFieldWidth)), ' ') + best;
}

std::string control_text(const ControlFile& c) {
  std::string s = c.title.substr(0, kTitleWidth) + "\r\n";
  s += std::to_string(c.MAXEV) + "\r\n";
  for (const SwitchLine& line : kSwitchLines) s += switch_line(c.*line.control);
  // The list is written whole, unused entries included, because the start values must begin at a
  // fixed line.
  for (int32_t v : c.FIXLST) s += switch_line(v);
  for (double v : c.start) s += start_field(v) + "\r\n";
  return s;
}

ControlFile read_control(const std::string& path, const std::string& bytes) {
  auto st = std::make_unique<vorn::RunState>();
  st->io.input = vorn::InputFile("INPUT", 5, bytes);
  try {
    vorn::read_control_file(*st);
  } catch (const vorn::RunError& e) {
    throw ToolError(path + ": " + e.what());
  }
  // With this switch the reader's start values would not be those of the file, so it is refused
  // before PARM is copied.
  if (st->KSTART == 1)
    throw ToolError(path + ": line 3 is 1, so the start values would come from START; "
                    "vornfit needs them in the control file (set line 3 to 0 and list them from line 24)");
  ControlFile c;
  c.title = title_of(*st);
  c.MAXEV = st->MAXEV;
  for (const SwitchLine& line : kSwitchLines) c.*line.control = (*st).*line.state;
  // The run state's arrays count from 1 and those of ControlFile from 0, hence the + 1. The
  // parameter count is worked out from the state, so it has to follow the reading.
  std::copy(st->FIXLST + 1, st->FIXLST + 1 + vorn::MAXFIX, c.FIXLST.begin());
  c.start.assign(st->PARM + 1, st->PARM + 1 + vorn::parameter_count(*st));
  return c;
}

}  // namespace vornfit
