#include "store/control_file.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "base/design_limits.h"
#include "base/number_text.h"
#include "base/tool_error.h"
#include "data/pattern_table.h"
#include "records/number_parse.h"
#include "records/reader.h"
#include "records/run_error.h"
#include "run/engine.h"

namespace vornfit {
namespace {

constexpr int kFieldWidth = 10;
constexpr int kFewestDecimals = 2;
constexpr size_t kTitleWidth = vorn::kEngineCapacities.title_width;
constexpr int kTitleCells = vorn::kEngineCapacities.title_width / 4;  // of 4 characters each

// Lines 3 to 13, in their order: the same value in the control file and in
// the engine's reading of it.
struct SwitchLine {
  int32_t ControlFile::*control;
  int32_t vorn::ControlValues::*engine;
};
constexpr SwitchLine kSwitchLines[] = {
    {&ControlFile::KSTART, &vorn::ControlValues::KSTART}, {&ControlFile::NCLASS, &vorn::ControlValues::NCLASS},
    {&ControlFile::NCAT, &vorn::ControlValues::NCAT},     {&ControlFile::NITEM, &vorn::ControlValues::NITEM},
    {&ControlFile::KDATA, &vorn::ControlValues::KDATA},   {&ControlFile::KEQERR, &vorn::ControlValues::KEQERR},
    {&ControlFile::KOGIVE, &vorn::ControlValues::KOGIVE}, {&ControlFile::KTHRES, &vorn::ControlValues::KTHRES},
    {&ControlFile::KPRFRQ, &vorn::ControlValues::KPRFRQ}, {&ControlFile::KPRCND, &vorn::ControlValues::KPRCND},
    {&ControlFile::KPRCLS, &vorn::ControlValues::KPRCLS},
};

std::string switch_line(int32_t v) {
  char field[32];
  std::snprintf(field, sizeof field, "%4d", v);
  return std::string(field) + "\r\n";
}

// A control file that the engine's capacities do not hold is read here, in
// the same layout and by the same field reader, within vornfit's limits.
void read_switch(vorn::InputFile& in, int32_t& v) {
  static const vorn::Layout kSwitch("(I4)");
  vorn::read_fixed(in, kSwitch, {vorn::Target(v)});
}

void require_within(const vorn::InputFile& in, const char* name, int32_t v, int32_t lo, int32_t hi) {
  if (v < lo || v > hi)
    in.fail(std::string(name) + " = " + std::to_string(v) + " is outside " + std::to_string(lo) + " to " +
            std::to_string(hi));
}

// Lines 1 to 10: the title, MAXEV and the switches that set the design;
// `checked`: each size within vornfit's limits as soon as it is read.
void read_design_lines(vorn::InputFile& in, ControlFile& c, bool checked) {
  static const vorn::Layout kTitle("(20A4)");
  vorn::TextCell cells[kTitleCells];
  std::vector<vorn::Target> title;
  for (vorn::TextCell& cell : cells) title.emplace_back(cell);
  vorn::read_fixed(in, kTitle, title);
  c.title.clear();
  for (const vorn::TextCell& cell : cells) c.title.append(cell.c, 4);
  c.title.erase(c.title.find_last_not_of(' ') + 1);
  vorn::read_free(in, {vorn::Target(c.MAXEV)});
  read_switch(in, c.KSTART);
  const struct {
    int32_t ControlFile::*v;
    const char* name;
    int32_t lo, hi;
  } sizes[] = {{&ControlFile::NCLASS, "NCLASS", 1, kMostClasses},
               {&ControlFile::NCAT, "NCAT", 2, kMostCategories},
               {&ControlFile::NITEM, "NITEM", 1, kMostRaters}};
  for (const auto& size : sizes) {
    read_switch(in, c.*size.v);
    if (checked) require_within(in, size.name, c.*size.v, size.lo, size.hi);
  }
  for (int32_t ControlFile::*v : {&ControlFile::KDATA, &ControlFile::KEQERR, &ControlFile::KOGIVE, &ControlFile::KTHRES})
    read_switch(in, c.*v);
}

// The design lines alone, as far as they can be read; nullopt when they
// cannot, and the engine's reader is to say why.
std::optional<ControlFile> design_lines(const std::string& bytes) {
  vorn::InputFile in("INPUT", 5, bytes);
  ControlFile c;
  try {
    read_design_lines(in, c, false);
  } catch (const vorn::RunError&) {
    return std::nullopt;
  }
  return c;
}

// The whole file, for a design beyond the engine's tables; the class
// weights divided by their sum as the engine divides them.
ControlFile read_wide_control(const std::string& bytes) {
  static const vorn::Layout kStart("(E10.2)");
  vorn::InputFile in("INPUT", 5, bytes);
  ControlFile c;
  read_design_lines(in, c, true);
  const int NPARM = c.blocks().total();
  if (NPARM > kMostParameters)
    in.fail("the model has " + std::to_string(NPARM) + " parameters, more than " + std::to_string(kMostParameters));
  for (int32_t ControlFile::*v : {&ControlFile::KPRFRQ, &ControlFile::KPRCND, &ControlFile::KPRCLS}) read_switch(in, c.*v);
  for (int32_t& K : c.FIXLST) {
    read_switch(in, K);
    if (K > NPARM) in.fail("fixed parameter " + std::to_string(K) + " is above " + std::to_string(NPARM));
  }
  if (c.KSTART == 1) return c;
  c.start.assign(static_cast<size_t>(NPARM), 0.0);
  for (double& v : c.start) vorn::read_fixed(in, kStart, {vorn::Target(v)});
  double S = 0;
  for (int k = 0; k < c.NCLASS; ++k) S = static_cast<double>(static_cast<long double>(S) + c.start[static_cast<size_t>(c.NCLASS + k)]);
  if (S == 0) in.fail("the class weights sum to 0");
  for (int k = 0; k < c.NCLASS; ++k) {
    double& w = c.start[static_cast<size_t>(c.NCLASS + k)];
    w = static_cast<double>(static_cast<long double>(w) / S);
  }
  return c;
}

// The engine's reading of a file its tables hold.
ControlFile read_engine_control(const std::string& bytes) {
  vorn::ControlValues v = vorn::read_control_values(bytes);
  ControlFile c;
  c.title = std::move(v.title);
  c.MAXEV = v.MAXEV;
  for (const SwitchLine& line : kSwitchLines) c.*line.control = v.*line.engine;
  std::copy(v.FIXLST.begin(), v.FIXLST.end(), c.FIXLST.begin());
  c.start = std::move(v.start);
  return c;
}

}  // namespace

bool engine_holds(const ControlFile& c) {
  return c.NCLASS <= vorn::kEngineCapacities.classes && engine_holds_raters(c.NITEM, c.NCAT) &&
         c.blocks().total() <= vorn::kEngineCapacities.parameters;
}

namespace {

bool reads_back(const std::string& field, double v) {
  double back = 0;
  return vorn::parse_real(field, kFewestDecimals, back).empty() && back == v;
}

}  // namespace

RatingModel model_of(const ControlFile& c, RatingModel cases) {
  // Cases of another shape would be read past the end of every pattern.
  if (cases.NITEM != c.NITEM || cases.NCAT != c.NCAT)
    throw ToolError("the data have " + std::to_string(cases.NITEM) + " raters and " + std::to_string(cases.NCAT) +
                    " categories, the control file " + std::to_string(c.NITEM) + " and " + std::to_string(c.NCAT));
  std::vector<int> fixed;
  for (int32_t K : c.FIXLST)
    if (K >= 1 && K <= static_cast<int32_t>(c.start.size())) fixed.push_back(K);
  return with_design(std::move(cases), {c.NCLASS, c.KEQERR, c.KTHRES, c.KOGIVE}, std::move(fixed));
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
  for (int32_t v : c.FIXLST) s += switch_line(v);
  for (double v : c.start) s += start_field(v) + "\r\n";
  return s;
}

ControlFile read_control(const std::string& path, const std::string& bytes) {
  ControlFile c;
  try {
    const std::optional<ControlFile> design = design_lines(bytes);
    c = !design || engine_holds(*design) ? read_engine_control(bytes) : read_wide_control(bytes);
  } catch (const vorn::RunError& e) {
    throw ToolError(path + ": " + e.what());
  }
  if (c.KSTART == 1)
    throw ToolError(path + ": line 3 is 1, so the start values would come from START; "
                    "vornfit needs them in the control file (set line 3 to 0 and list them from line 24)");
  return c;
}

}  // namespace vornfit
