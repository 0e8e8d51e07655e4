#include "commands/plot_command.h"

#include "base/files.h"
#include "inference/fitted_directory.h"
#include "report/plot.h"
#include "store/outputs.h"

namespace vornfit {

std::string plot_directory(const std::string& dir, const std::string& out, const std::string& panel) {
  check_output(out);
  refuse_needed_file(out);
  const FittedDirectory m = load_fitted_directory(dir, panel);
  warn_of_left_out_bootstrap(m);
  write_output(out, plot_html(m));
  return out == "-" ? "" : "wrote " + out + "\n";
}

}  // namespace vornfit
