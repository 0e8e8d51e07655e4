#include "estimation/prepared_control.h"

#include <filesystem>

#include "base/number_text.h"
#include "base/tool_error.h"
#include "estimation/start_values.h"

namespace vornfit {
namespace {

std::string default_title(const Model& m, const std::string& source) {
  return std::filesystem::path(source).filename().string() + ", " +
         (m.trait ? std::string("latent trait") : counted(m.classes, "class", "classes")) + ", " + model_name(m);
}

}  // namespace

ControlFile prepared_control(const Model& m, const PatternTable& t, int32_t KDATA, const std::string& source,
                             const std::string& title) {
  // The latent trait's file is that of its rater part, the model of one class.
  Model rater = m;
  if (m.trait) rater.classes = 1, rater.trait = false;
  check_model(rater, t.NITEM, t.NCAT, source);
  ControlFile c;
  c.title = title.empty() ? default_title(m, source) : title;
  // A line end in the title would shift every line of the control file after it.
  if (c.title.find_first_of("\r\n") != std::string::npos)
    throw ToolError(title.empty() ? input_error(source, 0, "", "a file name with a line end cannot be the title of INPUT; give --title").what()
                                  : "--title: a title cannot hold a line end, which would shift every line of INPUT after it");
  const ModelSwitches s = switches_of(rater);
  c.NCLASS = s.NCLASS;
  c.NCAT = t.NCAT;
  c.NITEM = t.NITEM;
  c.KDATA = KDATA;
  c.KEQERR = s.KEQERR;
  c.KOGIVE = s.KOGIVE;
  c.KTHRES = s.KTHRES;
  c.start = data_start(rater, t);
  return c;
}

}  // namespace vornfit
