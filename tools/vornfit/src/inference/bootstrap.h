// The parametric bootstrap of a fit. B data sets of N cases are drawn from
// the chosen fit (same design, same data form), and each is fitted from K
// starts: the fitted estimate first, then K - 1 random restarts of it as
// fit makes them. From the replicates' best fits:
//   - the bootstrap p-values of G2 and X2, (1 + #{replicate >= observed}) / (B + 1);
//   - the bootstrap SD and the 2.5% and 97.5% percentiles of every canonical
//     estimate;
//   - how many replicates ended proper, flagged, not converged or degenerate.
// Every replicate stays in the count: a degenerate one has an infinite G2
// and so counts as exceeding the observed value; flagged and unconverged
// ones count with their values. The table of the replicates has one row
// per replicate: replicate, LL, G2, X2, flags and the canonical estimates.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "parallel/parallel_fit.h"
#include "store/control_file.h"

namespace vornfit {

struct BootstrapOptions {
  int replicates = 100;
  int starts = 5;
  int jobs = 0;  // threads; 0: one per core
  uint64_t seed = 1;
  Method method = Method::lbfgs;
  bool resume = false;  // go on from the journal of a stopped bootstrap
};

// The best fit of one replicate.
struct ReplicateRow {
  int replicate = 0;  // from 1
  double LL = 0, G2 = 0, X2 = 0;
  std::vector<std::string> flags;
  std::vector<double> estimates;  // canonical, in the order of reported_quantities
};

// (1 + #{v >= observed}) / (B + 1) over the B replicate values; a value that
// is not a number counts as exceeding.
double bootstrap_p_value(double observed, const std::vector<double>& replicates);

struct Spread {
  int n = 0;  // finite values
  double sd = 0, lower = 0, upper = 0;  // SD and the 2.5% and 97.5% percentiles
};
// Percentiles by linear interpolation between order statistics.
Spread spread_of(std::vector<double> values);

struct BootstrapSummary {
  int replicates = 0;
  double p_G2 = 0, p_X2 = 0;
  int proper = 0, flagged = 0, not_converged = 0, degenerate = 0;
  std::vector<Spread> estimates;
};
BootstrapSummary summarise(const std::vector<ReplicateRow>& rows, double G2, double X2);

// DIR/bootstrap.csv: a first line "# fit: HEX", the fit the replicates were
// drawn from (fitted_directory.h's fit_identity), then the table.
std::string bootstrap_csv(const std::vector<ReplicateRow>& rows, const std::vector<std::string>& names);
std::string bootstrap_file(const std::string& fit, const std::vector<ReplicateRow>& rows,
                           const std::vector<std::string>& names);
// The fit that bootstrap.csv's bytes name; "" for a file without the line.
std::string bootstrap_fit(const std::string& bytes);
// The table of such a file, its "#" lines made blank, so that line numbers
// stay the file's own.
std::string bootstrap_table(const std::string& bytes);
// One row's line of the table.
std::string bootstrap_row(const ReplicateRow& r);
// Throws ToolError naming the file when it is not a bootstrap table with
// these estimate columns.
std::vector<ReplicateRow> read_bootstrap_csv(const std::string& path, const std::string& bytes,
                                             const std::vector<std::string>& names);

// Throws ToolError for fewer than 1 replicate or start.
void check_bootstrap_options(const BootstrapOptions& o);

struct BootstrapRun {
  std::vector<ReplicateRow> rows;  // per replicate
  size_t fits = 0;  // made by this run
  int threads = 0;  // that ran the fits
  double seconds = 0;
};
using ReplicateEnded = std::function<void(const ReplicateRow&)>;

// The replicates drawn from the model `m` at `parm` in the data form of
// `fitted`, whose design every replicate is fitted with; `dir` names the
// files in error messages. The replicates of `finished` (rows of an
// earlier run of the same bootstrap) are not fitted again; `ended` is told
// of each other as it ends, on the gathering rank.
BootstrapRun run_bootstrap(const ControlFile& fitted, const RatingModel& m, const std::vector<double>& parm,
                           const BootstrapOptions& o, const Progress& progress, const std::string& dir = "",
                           const std::vector<ReplicateRow>& finished = {}, const ReplicateEnded& ended = nullptr);

// The same for the replicates of any model: `draw` makes replicate b's data
// (from 0) and `row_of` the row of its winner in the run; every start of
// every replicate not finished is fitted from `input` and restarts of it,
// by o.method, side by side on o.jobs threads.
using ReplicateOf = std::function<ReplicateRow(const StartsRun& run, int b)>;
BootstrapRun run_replicates(const std::string& input, const BootstrapOptions& o, const DataMaker& draw,
                            const ReplicateOf& row_of, const Progress& progress, const std::string& dir = "",
                            const std::vector<ReplicateRow>& finished = {}, const ReplicateEnded& ended = nullptr);

}  // namespace vornfit
