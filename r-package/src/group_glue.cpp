// vorn(..., group =) and vorn_compare(..., groups =): the model of several
// groups of cases and the invariance ladder, through the core's own
// functions (group_analysis.h, group_ladder.h).
#include <Rcpp.h>

#include "agreement_glue.h"
#include "background.h"
#include "base/tool_error.h"
#include "commands/compare.h"
#include "commands/group_compare.h"
#include "compare_glue.h"
#include "estimation/prepared_control.h"
#include "inference/group_directory.h"
#include "inference/profile_agreement.h"
#include "parallel/parallel_fit.h"
#include "r_data.h"

namespace vornr {
namespace {

// The cases by group: codes row n in group `group[n]` (from 1).
vornfit::GroupRows rows_by_group(const Rcpp::IntegerMatrix& codes, const Rcpp::IntegerVector& group,
                                 const Rcpp::CharacterVector& group_levels, const std::string& column, int NCAT) {
  // patterns and of run in parallel: entry n of each describes row n of codes, and group_rows
  // relies on that to put a case in its group.
  std::vector<std::vector<int>> patterns(static_cast<size_t>(codes.nrow()));
  std::vector<size_t> of;
  for (int n = 0; n < codes.nrow(); ++n) {
    for (int i = 0; i < codes.ncol(); ++i) patterns[static_cast<size_t>(n)].push_back(codes(n, i));
    // R counts groups from 1 and the core from 0, so group 3 becomes index 2, the third of
    // group_levels. Each value of group must lie between 1 and the number of levels.
    of.push_back(static_cast<size_t>(group[n] - 1));
  }
  return vornfit::group_rows(codes.ncol(), NCAT, patterns, of, column, Rcpp::as<std::vector<std::string>>(group_levels));
}

// One row per group and class, with the classes running fastest: 2 groups of 3 classes give 6
// rows, the first 3 of the first group. The first group's model stands for the shape of all of
// them, so the fit must have at least one group.
Rcpp::List probabilities_of(const vornfit::GroupFit& f) {
  Rcpp::CharacterVector group;
  Rcpp::IntegerVector cls;
  Rcpp::NumericVector location, probability, se;
  const vornfit::RatingModel& m = f.groups.front();
  for (size_t g = 0; g < f.levels.size(); ++g)
    for (int c = 1; c <= m.NCLASS; ++c) {
      group.push_back(f.levels[g]);
      cls.push_back(c);
      // The class locations lie together in a group's parameter vector, and locations() is the
      // number of values before them. With locations() = 3, class 2 is found at index 3 + 2 - 1 =
      // 4.
      location.push_back(f.parm[g][static_cast<size_t>(m.locations() + c - 1)]);
      probability.push_back(f.prob[g][static_cast<size_t>(c - 1)]);
      const double s = f.prob_se[g][static_cast<size_t>(c - 1)];
      // An error that is NaN or infinite is no usable number, and R gets NA for it.
      se.push_back(std::isfinite(s) ? s : NA_REAL);
    }
  return Rcpp::List::create(Rcpp::_["group"] = group, Rcpp::_["class"] = cls, Rcpp::_["location"] = location,
                            Rcpp::_["probability"] = probability, Rcpp::_["se"] = se);
}

// One row per group and parameter, for every parameter of the model. A parameter that the groups
// share still has a row in each group; own tells it from one that is free in each group.
Rcpp::List parameters_of(const vornfit::GroupFit& f) {
  Rcpp::CharacterVector group;
  Rcpp::IntegerVector parameter;
  Rcpp::NumericVector value, se;
  Rcpp::CharacterVector se_note;
  Rcpp::LogicalVector own;
  const vornfit::RatingModel& m = f.groups.front();
  for (size_t g = 0; g < f.levels.size(); ++g)
    for (int K = 1; K <= m.NPARM; ++K) {
      group.push_back(f.levels[g]);
      parameter.push_back(K);
      value.push_back(f.parm[g][static_cast<size_t>(K - 1)]);
      const double s = f.parm_se[g][static_cast<size_t>(K - 1)];
      se.push_back(std::isfinite(s) ? s : NA_REAL);
      se_note.push_back(f.parm_note[g][static_cast<size_t>(K - 1)]);
      // per_group takes the parameter's number from 1, as R sees it, while the vectors above are
      // read at K - 1.
      own.push_back(vornfit::per_group(m, f.freedom, K));
    }
  return Rcpp::List::create(Rcpp::_["group"] = group, Rcpp::_["parameter"] = parameter, Rcpp::_["value"] = value,
                            Rcpp::_["se"] = se, Rcpp::_["se_note"] = se_note, Rcpp::_["own"] = own);
}

// Each case (row of codes) classified by its own group's model.
Rcpp::List cases_of(const vornfit::GroupFit& f, const Rcpp::IntegerMatrix& codes, const Rcpp::IntegerVector& group) {
  std::vector<vornfit::CaseRow> rows;
  std::vector<size_t> of;
  for (int n = 0; n < codes.nrow(); ++n) {
    // Only the pattern is filled in; the other members of the row keep their defaults. A fresh row
    // is made for each case, so moving it into rows leaves nothing behind for the next.
    vornfit::CaseRow r;
    for (int i = 0; i < codes.ncol(); ++i) r.pattern.push_back(codes(n, i));
    rows.push_back(std::move(r));
    of.push_back(static_cast<size_t>(group[n] - 1));
  }
  // The cases come back in the order of rows, so case n is row n of codes in each of the three
  // results below.
  const std::vector<vornfit::GroupCase> cases = vornfit::classify_by_group(f, rows, of);
  const int C = f.groups.front().NCLASS;
  Rcpp::NumericMatrix posterior(codes.nrow(), C);
  Rcpp::IntegerVector cls;
  Rcpp::NumericVector score;
  for (size_t n = 0; n < cases.size(); ++n) {
    // The posterior is copied whether or not the case has a class, so it must hold C values even
    // where the class is 0 and becomes NA.
    for (int c = 0; c < C; ++c) posterior(static_cast<int>(n), c) = cases[n].cls.posterior[static_cast<size_t>(c)];
    cls.push_back(cases[n].cls.cls > 0 ? cases[n].cls.cls : NA_INTEGER);
    score.push_back(cases[n].cls.score);
  }
  return Rcpp::List::create(Rcpp::_["posterior"] = posterior, Rcpp::_["class"] = cls, Rcpp::_["score"] = score);
}

// One row per step of each model's ladder, the models one after the other. Two models with 3 steps
// each give 6 rows, of which rows 1 and 4 are first steps.
Rcpp::List ladder_of(const std::vector<vornfit::GroupComparison>& c) {
  Rcpp::CharacterVector model, own;
  Rcpp::IntegerVector classes, parameters, df, replicates;
  Rcpp::NumericVector LL, BIC, LR, p, bootstrap_p;
  Rcpp::LogicalVector edge;
  for (const vornfit::GroupComparison& r : c)
    for (size_t k = 0; k < r.steps.size(); ++k) {
      const vornfit::LadderStep& t = r.steps[k];
      // The compared model is reached through a pointer, so the rows of the grid must still be
      // alive and in place when this list is built.
      model.push_back(vornfit::model_name(r.model->model));
      classes.push_back(r.model->model.classes);
      own.push_back(t.name);
      LL.push_back(t.fit.best().estimate.LL);
      parameters.push_back(t.fit.ic.parameters);
      BIC.push_back(t.fit.ic.BIC);
      // The first step of a ladder has no earlier one to be tested against, so its LR, df and p
      // are NA. A later step can still have NA for p, when the core's value is not finite.
      LR.push_back(k ? t.LR : NA_REAL);
      df.push_back(k ? t.df : NA_INTEGER);
      p.push_back(k && std::isfinite(t.p) ? t.p : NA_REAL);
      // The bootstrap p-value is absent unless the core supplies one; the replicates beside it are
      // reported in either case.
      bootstrap_p.push_back(t.bootstrap_p ? *t.bootstrap_p : NA_REAL);
      replicates.push_back(t.replicates);
      edge.push_back(t.fit.at_edge);
    }
  return Rcpp::List::create(Rcpp::_["model"] = model, Rcpp::_["classes"] = classes, Rcpp::_["own"] = own, Rcpp::_["LL"] = LL,
                            Rcpp::_["parameters"] = parameters, Rcpp::_["BIC"] = BIC, Rcpp::_["LR"] = LR, Rcpp::_["df"] = df,
                            Rcpp::_["p"] = p, Rcpp::_["bootstrap_p"] = bootstrap_p, Rcpp::_["bootstrap_replicates"] = replicates,
                            Rcpp::_["edge"] = edge);
}

}  // namespace
}  // namespace vornr

// codes: one row per case; group: each row's group (from 1) of group_levels.
// [[Rcpp::export]]
Rcpp::List vorn_group_fit_cpp(Rcpp::IntegerMatrix codes, Rcpp::CharacterVector raters, Rcpp::CharacterVector levels,
                              Rcpp::IntegerVector group, Rcpp::CharacterVector group_levels, std::string column, std::string free,
                              Rcpp::List design, Rcpp::List options, SEXP report) {
  const vornfit::RatingData d = vornr::rating_data(codes, raters, levels);
  const vornfit::Model m = vornr::model_of(design);
  const vornr::RunOptions o = vornr::run_options(options);
  // Method and freed blocks are checked before the cases are grouped and the thread is started, so
  // that a wrong option costs no fitting.
  if (o.method != vornfit::Method::lbfgs) throw vornfit::ToolError("method: a model of groups is fitted by lbfgs alone");
  // Text that cannot be read as a list of blocks gives an empty optional. The check below must
  // come before *freedom is used in the work.
  const std::optional<vornfit::GroupFreedom> freedom = vornfit::parse_freed_blocks(free);
  if (!freedom) throw vornfit::ToolError("free: \"" + free + "\" is not a list of thresholds, errors, locations");
  const vornfit::GroupRows rows = vornr::rows_by_group(codes, group, group_levels, column, d.ratings.NCAT());
  // The control is prepared from the table of all cases together; the division into groups reaches
  // the fit through rows alone.
  const vornfit::ControlFile c = vornfit::prepared_control(m, d.table, d.data.KDATA, "data", "");
  vornfit::GroupFit f;
  // The progress callback is not handed on, so the count stays at 0 and report is not called. An
  // interrupt is noticed while waiting, but passed on to R only when the whole fit has ended.
  vornr::run_in_background(
      [&](const vornfit::Progress&) { f = vornfit::fit_group_model(c, rows, *freedom, {o.starts, o.threads, o.seed, o.method}); }, report);
  Rcpp::List out;
  out["LL"] = f.best().estimate.LL;
  out["parameters"] = f.ic.parameters;
  out["df"] = f.ic.df;
  out["AIC"] = f.ic.AIC;
  out["BIC"] = f.ic.BIC;
  // Each group's model counts its own cases, so the N of the fit is the sum over the groups: 120
  // and 80 give 200.
  double N = 0;
  for (const vornfit::RatingModel& g : f.groups) N += g.N;
  out["N"] = N;
  out["converged"] = f.best().estimate.converged;
  out["best_start"] = f.best().start;
  // The name is made from the freedom stored in the fit, not from the text of free.
  out["own"] = vornfit::freed_blocks_name(f.freedom);
  out["boundary"] = f.boundary;
  out["edge"] = f.at_edge;
  out["no_standard_errors"] = f.no_errors;
  out["probabilities"] = vornr::probabilities_of(f);
  out["parameter_values"] = vornr::parameters_of(f);
  // codes and group are the ones the fit was made from, which lines the classified cases up with
  // R's rows.
  out["cases"] = vornr::cases_of(f, codes, group);
  out["model"] = vornfit::model_name(m);
  const int threads = vornfit::thread_count(o.threads, size_t{1} << 20);  // 0: one per core
  // The agreement is worked out after the fit has ended, and add_agreement puts it into the same
  // list.
  vornr::add_agreement(out, f.accuracy, vornfit::group_agreement(f, {}, threads), Rcpp::as<std::vector<std::string>>(raters));
  return out;
}

// The grid as vorn_compare_cpp fits it, then the invariance ladder of each
// model of 2 classes or more.
// [[Rcpp::export]]
Rcpp::List vorn_group_compare_cpp(Rcpp::IntegerMatrix codes, Rcpp::CharacterVector raters, Rcpp::CharacterVector levels,
                                  Rcpp::IntegerVector group, Rcpp::CharacterVector group_levels, std::string column,
                                  Rcpp::CharacterVector grid, Rcpp::List options, Rcpp::List blrt, SEXP report) {
  const vornfit::RatingData d = vornr::rating_data(codes, raters, levels);
  const vornr::RunOptions o = vornr::run_options(options);
  if (o.method != vornfit::Method::lbfgs) throw vornfit::ToolError("method: a model of groups is fitted by lbfgs alone");
  vornfit::CompareOptions c;
  c.grid = vornfit::with_latent(vornfit::parse_grid(Rcpp::as<std::string>(grid[0]), Rcpp::as<std::string>(grid[1]),
                                                   Rcpp::as<std::string>(grid[2]), Rcpp::as<std::string>(grid[3])),
                                Rcpp::as<std::string>(grid[4]));
  c.fit = {o.starts, o.threads, o.seed, o.method};
  // These options go to the ladder's tests and are not put into c.blrt, which keeps its defaults
  // for the comparison of the grid.
  const vornfit::BlrtOptions tests = vornr::blrt_options(blrt, o);
  // Grouping the cases reads R vectors, so it has to be done here and not in the work below.
  const vornfit::GroupRows rows = vornr::rows_by_group(codes, group, group_levels, column, d.ratings.NCAT());
  vornfit::Comparison result;
  std::vector<vornfit::GroupComparison> ladders;
  vornr::run_in_background(
      [&](const vornfit::Progress& p) {
        // The grid must be complete before the ladders start, because they are built on its rows.
        // Both run in one piece of background work, but only the grid reports progress, so the
        // count stands still during the ladders.
        result = vornfit::compare_models(d, c, p);
        // compare_groups calls this to get the control of a model, so none has to be prepared
        // ahead. It refers to d, which lives in the calling function until the thread has been
        // joined.
        const auto control = [&](const vornfit::Model& m) { return vornfit::prepared_control(m, d.table, d.data.KDATA, "data", ""); };
        ladders = vornfit::compare_groups(result.rows, rows, control, c.fit, tests);
      },
      report);
  // The R lists are built only now, on R's own thread, with the rows still in place for the
  // ladders that refer to them.
  return Rcpp::List::create(Rcpp::_["rows"] = vornr::rows_of(result.rows), Rcpp::_["notes"] = result.notes,
                            Rcpp::_["bias_tests"] = vornr::bias_tests_of(vornfit::bias_tests(result.rows)),
                            Rcpp::_["ladder"] = vornr::ladder_of(ladders));
}
