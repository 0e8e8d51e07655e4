#include "estimation/prepared_control.h"

#include <filesystem>

#include "base/number_text.h"
#include "estimation/start_values.h"

namespace vornfit {
namespace {

std::string default_title(const Model& m, const std::string& source) {
  return std::filesystem::path(source).filename().string() + ", " + counted(m.classes, "class", "classes") + ", " +
         model_name(m);
}

}  // namespace

ControlFile prepared_control(const Model& m, const PatternTable& t, int32_t KDATA, const std::string& source,
                             const std::string& title) {
  check_model(m, t.NITEM, t.NCAT, source);
  ControlFile c;
  c.title = title.empty() ? default_title(m, source) : title;
  const ModelSwitches s = switches_of(m);
  c.NCLASS = s.NCLASS;
  c.NCAT = t.NCAT;
  c.NITEM = t.NITEM;
  c.KDATA = KDATA;
  c.KEQERR = s.KEQERR;
  c.KOGIVE = s.KOGIVE;
  c.KTHRES = s.KTHRES;
  c.start = data_start(m, t);
  return c;
}

}  // namespace vornfit
