/*
 * Draws replicates from a fitted model, refits each from the estimate and restarts, and sums up
 * the spread of the results. run_bootstrap prepares the start values and the draw, and
 * run_replicates fits what is not finished yet and merges it with the rows of an earlier run. Rows
 * go to a CSV text and come back through read_bootstrap_csv, so writer and reader must agree on
 * the columns. Resuming works because a replicate's data and start seeds depend on the options and
 * its number, not on which replicates were done before.
 */
#include "inference/bootstrap.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "base/csv_table.h"
#include "base/number_text.h"
#include "base/tool_error.h"
#include "inference/multi_start.h"
#include "inference/simulation.h"
#include "model/canonical.h"
#include "run/engine.h"

namespace vornfit {
namespace {

// bootstrap_row writes these five in this order, and read_bootstrap_csv takes fields 0 to 4 for
// them and estimates from field 5. A change here has to be made in all three places.
constexpr const char* kFixedColumns = "replicate,LL,G2,X2,flags";
// Spreads the restarts' seeds of successive replicates apart.
constexpr uint64_t kSeedStride = 0x9E3779B97F4A7C15ull;

std::string header(const std::vector<std::string>& names) {
  std::string s = kFixedColumns;
  for (const std::string& n : names) s += "," + n;
  return s + "\n";
}

// An empty text gives no parts at all, so a row without flags reads back as having none.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
  return parts;
}

// The jobs of every replicate not yet `done`: its starts, on its own data
// file.
std::vector<FitJob> replicate_jobs(const std::string& input, const BootstrapOptions& o, const std::vector<bool>& done) {
  const ControlFile base = read_control("INPUT", input);
  std::vector<FitJob> jobs;
  for (int b = 0; b < o.replicates; ++b) {
    // Replicates count from 0 here and from 1 in the rows. The seed below uses b, not the position
    // among the remaining jobs, so a skipped replicate does not shift the others' starts.
    if (done[static_cast<size_t>(b)]) continue;
    const uint64_t seed = o.seed + kSeedStride * static_cast<uint64_t>(b + 1);
    for (FitJob& j : start_jobs(input, base, b, {o.starts, o.jobs, seed})) {
      j.data = b;
      jobs.push_back(std::move(j));
    }
  }
  return jobs;
}

// The engine's search fits data its tables hold: complete ratings of a
// design within them, and no more distinct patterns than its list takes
// (the full table always holds a replicate of its design). Decided before
// any fit, so that a bootstrap does not fail after fitting every replicate,
// and again on --resume; the counts need every replicate drawn once.
void check_engine_takes_replicates(const ControlFile& fitted, const RatingModel& m, const std::vector<double>& parm,
                                   const BootstrapOptions& o, const std::vector<bool>& done) {
  const std::string lbfgs = "; bootstrap with --method lbfgs";
  if (!engine_holds(fitted))
    throw ToolError("--method stepit: the engine's tables do not hold this design" + lbfgs);
  for (const std::vector<int>& x : m.patterns)
    if (std::find(x.begin(), x.end(), 0) != x.end())
      throw ToolError("--method stepit: the engine's search cannot fit ratings with missing ones" + lbfgs);
  const size_t cells = static_cast<size_t>(vorn::kEngineCapacities.cells);
  // A replicate cannot have more distinct patterns than it has cases, nor more than the design
  // allows. If either number fits the list, drawing them all is needless.
  if (fitted.KDATA != 1 || std::min<long double>(m.N, m.possible_patterns()) <= cells) return;
  for (int b = 0; b < o.replicates; ++b) {
    if (done[static_cast<size_t>(b)]) continue;
    // The seed and replicate number are those run_bootstrap draws with, so the count is of the
    // very data that would be fitted.
    const size_t patterns = simulate_table(m, parm, o.seed, static_cast<uint64_t>(b)).patterns.size();
    if (patterns > cells)
      throw ToolError("--method stepit: replicate " + std::to_string(b + 1) + " has " + std::to_string(patterns) +
                      " distinct patterns, more than the " + std::to_string(cells) + " that the engine's list holds" +
                      lbfgs);
  }
}

std::vector<bool> finished_replicates(const std::vector<ReplicateRow>& finished, int replicates) {
  std::vector<bool> done(static_cast<size_t>(replicates), false);
  // Row numbers must lie in 1 to `replicates`, the size of this vector.
  for (const ReplicateRow& r : finished) done[static_cast<size_t>(r.replicate - 1)] = true;
  return done;
}

ReplicateRow row_of(const StartsRun& run, int b) {
  const StartFit& w = run.results[static_cast<size_t>(run.winner[static_cast<size_t>(b)])];
  const RatingModel& m = run.models[static_cast<size_t>(b)];
  const ModelPoint x = unpack(m, w.parm);
  // The classes are put in the order of class_order before the values are taken, because the
  // columns are later summarised across replicates, and a search may end with its classes in
  // another order.
  return {b + 1, w.check.lik.LL, w.check.lik.G2, w.check.lik.X2, w.check.flags, canonical_values(m, x, class_order(x))};
}

}  // namespace

double bootstrap_p_value(double observed, const std::vector<double>& replicates) {
  // The negated comparison counts ties and NaN as exceeding, which v >= observed would not do for
  // NaN. With 4 of 99 replicates at or above the observed value, p is 5 / 100 = 0.05. With none it
  // is 0.01, so p never reaches 0.
  const auto exceeding = std::count_if(replicates.begin(), replicates.end(), [&](double v) { return !(v < observed); });
  return (1.0 + static_cast<double>(exceeding)) / (static_cast<double>(replicates.size()) + 1.0);
}

Spread spread_of(std::vector<double> values) {
  // Values that are not finite would break the sort and the mean. They are dropped, and n tells
  // how many were left.
  values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return !std::isfinite(v); }), values.end());
  Spread s;
  s.n = static_cast<int>(values.size());
  if (values.empty()) return {0, NAN, NAN, NAN};
  std::sort(values.begin(), values.end());
  double mean = 0, square = 0;
  for (double v : values) mean += v / s.n;
  for (double v : values) square += (v - mean) * (v - mean);
  // One value has no standard deviation, though both its percentiles below are that value.
  s.sd = s.n > 1 ? std::sqrt(square / (s.n - 1)) : NAN;
  auto percentile = [&](double q) {
    // Interpolates between neighbours in the sorted values. For 100 values and q = 0.025, h is
    // 2.475, so the result lies 0.475 of the way from values[2] to values[3].
    const double h = q * (s.n - 1);
    const size_t lo = static_cast<size_t>(std::floor(h));
    // The cap keeps the upper neighbour inside the vector when lo is already the last value.
    const size_t hi = std::min(lo + 1, values.size() - 1);
    return values[lo] + (h - static_cast<double>(lo)) * (values[hi] - values[lo]);
  };
  s.lower = percentile(0.025);
  s.upper = percentile(0.975);
  return s;
}

BootstrapSummary summarise(const std::vector<ReplicateRow>& rows, double G2, double X2) {
  BootstrapSummary s;
  s.replicates = static_cast<int>(rows.size());
  std::vector<double> g, x;
  for (const ReplicateRow& r : rows) {
    g.push_back(r.G2);
    x.push_back(r.X2);
    const auto has = [&](const char* flag) { return std::find(r.flags.begin(), r.flags.end(), flag) != r.flags.end(); };
    // The order matters: each row enters one count, the gravest first. A replicate both degenerate
    // and not converged counts as degenerate, and the four counts add up to `replicates`.
    if (has(kDegenerate)) ++s.degenerate;
    else if (has(kNotConverged)) ++s.not_converged;
    else if (!r.flags.empty()) ++s.flagged;
    else ++s.proper;
  }
  s.p_G2 = bootstrap_p_value(G2, g);
  s.p_X2 = bootstrap_p_value(X2, x);
  // The first row sets the number of estimates, so the other rows must have as many.
  const size_t Q = rows.empty() ? 0 : rows.front().estimates.size();
  for (size_t k = 0; k < Q; ++k) {
    std::vector<double> v;
    for (const ReplicateRow& r : rows) v.push_back(r.estimates[k]);
    s.estimates.push_back(spread_of(std::move(v)));
  }
  return s;
}

std::string bootstrap_row(const ReplicateRow& r) {
  // Flags are joined by semicolons because a comma would start a new column. The reader splits
  // them at the same sign.
  std::string s = std::to_string(r.replicate) + "," + shortest(r.LL) + "," + shortest(r.G2) + "," + shortest(r.X2) +
                  "," + flag_text(r.flags, ";");
  for (double v : r.estimates) (s += ',') += shortest(v);
  return s + "\n";
}

std::string bootstrap_csv(const std::vector<ReplicateRow>& rows, const std::vector<std::string>& names) {
  std::string s = header(names);
  for (const ReplicateRow& r : rows) s += bootstrap_row(r);
  return s;
}

namespace {

// The leading # makes bootstrap_table blank this line, while bootstrap_fit finds it by the whole
// prefix.
constexpr const char* kFitLine = "# fit: ";

}  // namespace

std::string bootstrap_file(const std::string& fit, const std::vector<ReplicateRow>& rows,
                           const std::vector<std::string>& names) {
  return kFitLine + fit + "\n" + bootstrap_csv(rows, names);
}

std::string bootstrap_fit(const std::string& bytes) {
  // With position 0, rfind matches only at the very start of the text.
  if (bytes.rfind(kFitLine, 0) != 0) return "";
  const size_t start = std::string(kFitLine).size();
  // Without a line end, find returns npos and the count is still larger than the text, so substr
  // takes all that is left.
  return bytes.substr(start, bytes.find('\n') - start);
}

std::string bootstrap_table(const std::string& bytes) {
  std::string table = bytes;
  // Leading # lines are emptied but their line ends stay, so the table's lines keep their numbers
  // in the file for error messages. "# fit: x" and its line end become just the line end.
  for (size_t line = 0; line < table.size() && table[line] == '#';) {
    const size_t end = std::min(table.find('\n', line), table.size());
    table.erase(line, end - line);
    line += 1;
  }
  return table;
}

std::vector<ReplicateRow> read_bootstrap_csv(const std::string& path, const std::string& bytes,
                                             const std::vector<std::string>& names) {
  const CsvTable t = parse_csv(path, bytes);
  std::string head;
  for (const std::string& f : t.header.fields) head += (head.empty() ? "" : ",") + f;
  // Names and order must both match, since the fields below are read by position.
  if (head + "\n" != header(names))
    throw ToolError(path + ": not the bootstrap of this fit (its columns differ); run vornfit bootstrap again");
  std::vector<ReplicateRow> rows;
  for (const CsvRow& r : t.rows) {
    auto number = [&](size_t k) {
      char* end = nullptr;
      const double v = std::strtod(r.fields[k].c_str(), &end);
      // strtod must use up the whole field. An empty field is tested apart, because there it also
      // stops at the terminating zero. Texts such as nan are accepted, so a statistic that is not
      // a number can be read back.
      if (r.fields[k].empty() || *end != '\0') throw input_error(path, r.line, t.header.fields[k], "not a number");
      return v;
    };
    ReplicateRow row{static_cast<int>(number(0)), number(1), number(2), number(3), split(r.fields[4], ';'), {}};
    for (size_t k = 5; k < r.fields.size(); ++k) row.estimates.push_back(number(k));
    rows.push_back(std::move(row));
  }
  return rows;
}

void check_bootstrap_options(const BootstrapOptions& o) {
  if (o.replicates < 1) throw ToolError("--replicates: at least 1 replicate is needed");
  if (o.starts < 1) throw ToolError("--starts: at least 1 start is needed");
  // The product is taken in long long, as two large int options could overflow.
  if (static_cast<long long>(o.replicates) * o.starts > kMostFits)
    throw ToolError("--replicates x --starts: more than " + std::to_string(kMostFits) + " fits");
}

BootstrapRun run_replicates(const std::string& input, const BootstrapOptions& o, const DataMaker& draw,
                            const ReplicateOf& row_of, const Progress& progress, const std::string& dir,
                            const std::vector<ReplicateRow>& finished, const ReplicateEnded& ended) {
  const std::vector<bool> done = finished_replicates(finished, o.replicates);
  const std::vector<FitJob> jobs = replicate_jobs(input, o, done);
  FitAllOptions options{o.jobs, o.method, false};
  // Each replicate is drawn when its first start begins, so that memory
  // holds the replicates being fitted, not all B.
  options.make_data = draw;
  if (ended)
    options.group_done = [&](int b, const StartsRun& run) {
      // A replicate without a winner has no row to hand on. Its failure is dealt with after all
      // fits, by refuse_failed_fits.
      if (run.winner[static_cast<size_t>(b)] >= 0) ended(row_of(run, b));
    };
  const auto t0 = std::chrono::steady_clock::now();
  const StartsRun run = fit_all(jobs, {}, o.replicates, options, progress);
  BootstrapRun b;
  b.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // This has to come before the rows are built, since row_of uses the winner as an index.
  refuse_failed_fits(run, dir);
  std::vector<ReplicateRow> sorted = finished;
  // The finished rows may come in any order, while the merge below needs them by replicate.
  std::sort(sorted.begin(), sorted.end(), [](const ReplicateRow& x, const ReplicateRow& y) { return x.replicate < y.replicate; });
  // e moves on only at finished replicates. With 1 and 3 of 4 finished, k = 0 and k = 2 take
  // sorted[0] and sorted[1], and the others come from this run. A replicate listed twice in
  // `finished` would shift the rows after it.
  for (int k = 0, e = 0; k < o.replicates; ++k)
    b.rows.push_back(done[static_cast<size_t>(k)] ? sorted[static_cast<size_t>(e++)] : row_of(run, k));
  // Counts this run's fits only, not those behind the finished rows.
  b.fits = jobs.size();
  b.threads = run.threads;
  return b;
}

BootstrapRun run_bootstrap(const ControlFile& fitted, const RatingModel& m, const std::vector<double>& parm,
                           const BootstrapOptions& o, const Progress& progress, const std::string& dir,
                           const std::vector<ReplicateRow>& finished, const ReplicateEnded& ended) {
  // A copy takes the estimate as its start values, so that each replicate's search begins at the
  // parameters it was drawn from.
  ControlFile from_estimate = fitted;
  from_estimate.start = parm;
  // Both checks stand before the first fit, so an unusable model or method costs no fitting time.
  check_drawable(m, parm);
  if (o.method == Method::stepit)
    check_engine_takes_replicates(fitted, m, parm, o, finished_replicates(finished, o.replicates));
  const auto draw = [&](int b) {
    return fit_data(simulate_table(m, parm, o.seed, static_cast<uint64_t>(b)), fitted.KDATA);
  };
  return run_replicates(control_text(from_estimate), o, draw, row_of, progress, dir, finished, ended);
}

}  // namespace vornfit
