#include "commands/plot_command.h"

#include "base/files.h"
#include "inference/fitted_directory.h"
#include "report/plot.h"

namespace vornfit {

std::string plot_directory(const std::string& dir, const std::string& out) {
  check_writable(out);
  const FittedDirectory m = load_fitted_directory(dir);
  warn_of_left_out_bootstrap(m);
  write_file(out, plot_html(m));
  return "wrote " + out + "\n";
}

}  // namespace vornfit
