/*
 * Builds the HTML page for whichever kind of fitted model a directory holds and writes it to a
 * file or to standard output. plot_directory checks the output path first, then page_of loads the
 * model and renders it.
 */
#include "commands/plot_command.h"

#include "base/files.h"
#include "base/tool_error.h"
#include "inference/fitted_directory.h"
#include "inference/group_directory.h"
#include "inference/membership_directory.h"
#include "inference/trait_directory.h"
#include "report/group_plot.h"
#include "report/membership_plot.h"
#include "report/plot.h"
#include "report/trait_plot.h"
#include "store/outputs.h"

namespace vornfit {

namespace {

// The page of the model DIR holds.
std::string page_of(const std::string& dir, const std::string& panel, const std::string& covariate) {
  // Covariates come first because only their page can use the covariate's name; past this line a
  // name that was given is an error instead of being ignored.
  if (has_covariates(dir)) return membership_plot_html(load_membership_directory(dir, panel), covariate);
  if (!covariate.empty()) throw ToolError("--covariate: " + dir + " has a model without covariates");
  if (has_groups(dir)) return group_plot_html(load_group_directory(dir, panel));
  if (is_trait_directory(dir)) return trait_plot_html(load_fitted_trait(dir, panel));
  const FittedDirectory m = load_fitted_directory(dir, panel);
  warn_of_left_out_bootstrap(m);
  return plot_html(m);
}

}  // namespace

std::string plot_directory(const std::string& dir, const std::string& out, const std::string& panel,
                           const std::string& covariate) {
  // Both checks precede the load, so an unusable path fails before any work is done.
  check_output(out);
  refuse_needed_file(out);
  write_output(out, page_of(dir, panel, covariate));
  // With "-" the page itself went to standard output, and a message would end up mixed into it.
  return out == "-" ? "" : "wrote " + out + "\n";
}

}  // namespace vornfit
