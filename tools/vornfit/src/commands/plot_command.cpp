#include "commands/plot_command.h"

#include "base/files.h"
#include "inference/fitted_directory.h"
#include "report/plot.h"

namespace vornfit {

std::string plot_directory(const std::string& dir, const std::string& out) {
  check_writable(out);
  write_file(out, plot_html(load_fitted_directory(dir)));
  return "wrote " + out + "\n";
}

}  // namespace vornfit
