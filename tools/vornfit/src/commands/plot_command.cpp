#include "commands/plot_command.h"

#include "base/files.h"
#include "base/tool_error.h"
#include "inference/fitted_directory.h"
#include "inference/group_directory.h"
#include "inference/membership_directory.h"
#include "inference/trait_directory.h"
#include "report/membership_plot.h"
#include "report/plot.h"
#include "report/trait_plot.h"
#include "store/outputs.h"

namespace vornfit {

std::string plot_directory(const std::string& dir, const std::string& out, const std::string& panel,
                           const std::string& covariate) {
  check_output(out);
  refuse_needed_file(out);
  if (has_groups(dir)) throw ToolError(dir + ": plot draws no page of a model of groups; vornfit export gives its tables");
  if (has_covariates(dir)) {
    write_output(out, membership_plot_html(load_membership_directory(dir, panel), covariate));
    return out == "-" ? "" : "wrote " + out + "\n";
  }
  if (!covariate.empty()) throw ToolError("--covariate: " + dir + " has a model without covariates");
  if (is_trait_directory(dir)) {
    write_output(out, trait_plot_html(load_fitted_trait(dir, panel)));
    return out == "-" ? "" : "wrote " + out + "\n";
  }
  const FittedDirectory m = load_fitted_directory(dir, panel);
  warn_of_left_out_bootstrap(m);
  write_output(out, plot_html(m));
  return out == "-" ? "" : "wrote " + out + "\n";
}

}  // namespace vornfit
