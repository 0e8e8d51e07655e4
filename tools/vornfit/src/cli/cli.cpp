/*
 * Defines the command line and runs the one command it names. Each subcommand binds its options to
 * a shared Commands record, and its callback, called from within app.parse, turns the texts into
 * typed options and starts the work. Errors travel as exceptions out of the parse to run_cli,
 * which turns them into a status and a message and passes both through the rank session before
 * anything is reported. The commands that fit run on every rank, while prepare, export and plot do
 * their work on the gathering rank alone.
 */
#include "cli/cli.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <memory>
#include <new>

#include "base/csv_table.h"
#include "base/directory_lock.h"
#include "base/files.h"
#include "base/tool_error.h"
#include "cli/option_checks.h"
#include "cli/progress_bar.h"
#include "commands/bootstrap_command.h"
#include "commands/compare.h"
#include "commands/export_command.h"
#include "commands/fit_command.h"
#include "commands/plot_command.h"
#include "commands/prepare.h"
#include "parallel/ranks.h"
#include "parallel/worker_threads.h"
#include "store/labels.h"

namespace vornfit {
namespace {

// What a command prints: under mpirun, once.
void say(const std::string& text) {
  if (gathering_rank()) std::cout << text;
}

// A list of names read as a CSV row, so that a name may hold a comma in
// quotes; the option may also be given once per name.
void add_name_list(CLI::App* cmd, const std::string& option, std::vector<std::string>& names, const std::string& help) {
  cmd->add_option_function<std::vector<std::string>>(
      option,
      [&names, option](const std::vector<std::string>& texts) {
        // The texts of a repeated option arrive together, so "--columns A,B --columns C" gives A,
        // B, C. Clearing first makes the option replace whatever the list held. The list is
        // captured by reference and must outlive the parse.
        names.clear();
        for (const std::string& t : texts)
          for (std::string& n : csv_list(option, t)) names.push_back(std::move(n));
      },
      help);
}

void add_rating_options(CLI::App* cmd, RatingOptions& o) {
  add_name_list(cmd, "--columns", o.columns, "rater columns by header name, separated by commas (default: every column)");
  add_name_list(cmd, "--levels", o.levels, "category labels in order, separated by commas (default: categories 1, 2, ...)");
  cmd->add_option("--sep", o.separator,
                  "field separator of the CSV file: , ; | tab or space (default: found from the header)")
      ->transform(CLI::Validator(
          [](std::string& text) {
            // A transform edits the text in place, so the words become the character before the
            // test, and the option stores that character. An empty result tells CLI11 that the
            // value is accepted; any other text is the error shown.
            if (text == "tab") text = "\t";
            if (text == "space") text = " ";
            return text == "," || text == ";" || text == "|" || text == "\t" || text == " "
                       ? std::string()
                       : text + " is not one of , ; | tab space";
          },
          "SEP"));
  cmd->add_option("--weights", o.weights, "column of frequencies: the cases each row stands for (default: one)");
  cmd->add_flag("--drop-incomplete", o.drop_incomplete, "drop every case with a missing rating (default: keep it)");
}

void add_membership_options(CLI::App* cmd, std::vector<std::string>& covariates, std::string& membership) {
  add_name_list(cmd, "--covariates", covariates,
                "columns of covariates of class membership, separated by commas (numbers, or categories as dummies)");
  cmd->add_option("--membership", membership, "how covariates enter the class probabilities")
      ->check(CLI::IsMember({membership_name(MembershipForm::multinomial), membership_name(MembershipForm::ordinal)}))
      ->capture_default_str();
}

void add_method_option(CLI::App* cmd, Method& method) {
  // The result of parse_method is dereferenced untested: the IsMember check below runs before this
  // function and lets through only names that method_name itself produced. A new method must be
  // added to that check as well. The default_str call sets only what the help shows; without the
  // option, `method` keeps its initial value.
  cmd->add_option_function<std::string>(
         "--method", [&method](const std::string& name) { method = *parse_method(name); },
         "how each start is fitted: lbfgs (gradient) or stepit (the engine's search)")
      ->check(CLI::IsMember({method_name(Method::lbfgs), method_name(Method::stepit)}))
      ->default_str(method_name(Method::lbfgs));
}

// Shared by fit and compare. bootstrap declares its own starts, jobs and seed, because they bind
// to a different structure and its starts include the fitted estimate.
void add_fit_options(CLI::App* cmd, FitOptions& o) {
  cmd->add_option("--starts", o.starts, "fits per model: the prepared start and random restarts")
      ->check(at_least(1))
      ->capture_default_str();
  cmd->add_option("--jobs,-j", o.jobs, "threads (default: one per core)")->check(at_least(0));
  cmd->add_option("--seed", o.seed, "seed of the random restarts")->check(seed_number())->capture_default_str();
  add_method_option(cmd, o.method);
}

// --jobs beyond the threads vornfit runs is cut to them, and said so; the
// command's threads, nested pools among them, stay within it.
int bounded_jobs(int jobs) {
  // The default of one thread per core is spelled 0, which is never above the limit and so passes
  // through unchanged for budget_of to resolve. Every rank applies the same cut, but only the
  // gathering one prints the warning.
  const int most = most_threads();
  if (jobs <= most) return jobs;
  if (gathering_rank())
    std::fprintf(stderr, "vornfit: warning: --jobs %d is more than the %d threads vornfit runs (%d per core); running %d\n",
                 jobs, most, kThreadsPerCore, most);
  return most;
}

int budget_of(int jobs) { return jobs > 0 ? jobs : cores(); }

// The lock of a directory the command writes, on the rank that writes.
std::unique_ptr<DirectoryLock> lock_of(const std::string& dir, const std::string& command) {
  // The other ranks get a null pointer and hold no lock, so ranks working on one directory do not
  // contend for it. The caller must keep the result in a variable for as long as the directory is
  // in use.
  return gathering_rank() ? std::make_unique<DirectoryLock>(dir, command) : nullptr;
}

// The values prepare accepts for --thresholds. Its callback dereferences parse_threshold_model
// without a test, so each name here must be one that function knows.
const std::vector<std::string> kThresholdNames{"per-rater", "bias", "identical"};

// Storage behind the options of all subcommands. CLI11 keeps references to these members, so the
// record must stay in place until the parse, callbacks included, is over. A member such as `dir`,
// `csv` or `membership` can serve several subcommands because a run takes exactly one. Choices
// stay as text here until the callback converts them.
struct Commands {
  std::string csv, dir, out, panel;
  PrepareOptions prepare;
  std::string thresholds = "per-rater";
  std::string membership = "multinomial", covariate;
  // Kept apart from `latent` below: prepare takes a single structure, while compare also takes
  // "all".
  std::string prepare_latent = "classes";
  FitOptions fit;
  CompareOptions compare;
  std::string classes = "1-4", compare_thresholds = "per-rater", errors = "free", ogives = "normal", latent = "classes";
  bool json = false, csv_tables = false;
  BootstrapOptions bootstrap;
};

void define_prepare(CLI::App& app, Commands& c) {
  CLI::App* cmd = app.add_subcommand("prepare", "write DIR/INPUT and DIR/DATA from a ratings CSV");
  cmd->add_option("ratings", c.csv, "CSV file: a header row, one row per case, one column per rater")->required();
  cmd->add_option("-o,--output", c.dir, "directory to write")->required();
  cmd->add_option("--classes", c.prepare.model.classes, "latent classes")->capture_default_str();
  cmd->add_option("--latent", c.prepare_latent, "latent structure: classes or trait")
      ->check(CLI::IsMember(std::vector<std::string>{"classes", kTraitLatent}))
      ->capture_default_str();
  cmd->add_option("--thresholds", c.thresholds, "threshold model")->check(CLI::IsMember(kThresholdNames))->capture_default_str();
  cmd->add_flag("--equal-error", c.prepare.model.equal_error, "one measurement-error parameter for all raters");
  cmd->add_flag("--logistic", c.prepare.model.logistic, "logistic instead of normal ogive");
  cmd->add_option("--title", c.prepare.title, "title of the run (default: the file and the model)");
  cmd->add_flag("--force", c.prepare.force, "remove the results of an earlier fit in the directory");
  add_rating_options(cmd, c.prepare.ratings);
  cmd->add_option("--id", c.prepare.ratings.id, "column of case identifiers, carried into the cases, not rated");
  add_membership_options(cmd, c.prepare.ratings.covariates, c.membership);
  cmd->add_option("--group", c.prepare.ratings.group, "column of the cases' groups (a hospital, a cohort), carried into the cases, not rated");
  // Runs once the subcommand's options are stored. `cmd` is a pointer to an object that the app
  // owns, so copying it is enough.
  cmd->callback([&c, cmd] {
    if (!gathering_rank()) return;  // it shares no work
    c.prepare.model.thresholds = *parse_threshold_model(c.thresholds);
    c.prepare.model.trait = c.prepare_latent == kTraitLatent;
    // The count tells a number of classes that the user gave from the default, which is there in
    // either case.
    if (c.prepare.model.trait && cmd->count("--classes") > 0) throw ToolError("--classes: the latent trait model has no classes");
    c.prepare.membership = *parse_membership(c.membership);
    // Taken before prepare touches the directory and held until its report is printed; leaving the
    // callback releases it.
    const auto lock = lock_of(c.dir, "prepare");
    std::cout << prepare(c.csv, c.dir, c.prepare);
  });
}

// A command that fits in DIR: its threads bounded and budgeted, DIR locked
// while it runs, its progress shown and its lines said.
template <class Run>
void fit_in_directory(int& jobs, const std::string& dir, const char* command, Run run) {
  // `jobs` refers to the field of the options that `run` reads later, so the bounded number has to
  // be written back through the reference. With a copy, the command would still see the number the
  // user typed.
  jobs = bounded_jobs(jobs);
  // The budget must exist before the run starts any thread, and it lives until the report has been
  // said. The locals end in reverse order: the bar, the lock, then the budget.
  const ThreadBudget budget(budget_of(jobs));
  const auto lock = lock_of(dir, command);
  ProgressBar bar;
  say(run([&bar](int done, int total) { bar(done, total); }));
}

void define_fit(CLI::App& app, Commands& c) {
  CLI::App* cmd = app.add_subcommand("fit", "fit the model of DIR from many starts and keep the best");
  cmd->add_option("dir", c.dir, "directory made by prepare")->required();
  add_fit_options(cmd, c.fit);
  cmd->add_option("--free", c.fit.freed_blocks,
                  "of a directory with groups: the rater blocks each group has its own of, from thresholds,errors,locations "
                  "(default: none; the class probabilities always are)");
  cmd->callback([&c] {
    // Called on every rank, without the early return of prepare; say() then lets one of them print
    // the report.
    fit_in_directory(c.fit.jobs, c.dir, "fit", [&c](const Progress& p) { return fit_directory(c.dir, c.fit, p); });
  });
}

void define_compare(CLI::App& app, Commands& c) {
  CLI::App* cmd = app.add_subcommand("compare", "fit a grid of models to a ratings CSV and rank them");
  cmd->add_option("ratings", c.csv, "CSV file of ratings")->required();
  cmd->add_option("--classes", c.classes, "numbers of classes: a range 1-4 or a list 1,3")->capture_default_str();
  cmd->add_option("--thresholds", c.compare_thresholds, "threshold models: a list of per-rater,bias,identical or all")
      ->capture_default_str();
  cmd->add_option("--errors", c.errors, "measurement error: free, equal or all")->capture_default_str();
  cmd->add_option("--ogives", c.ogives, "ogives: normal, logistic or all")->capture_default_str();
  cmd->add_option("--latent", c.latent, "latent structures: classes, trait or all")->capture_default_str();
  cmd->add_option("-o,--output", c.compare.csv_path, "CSV file of the table")->capture_default_str();
  cmd->add_option("--plot", c.compare.plot_path, "HTML page of BIC against the number of classes for each model");
  cmd->add_option("--blrt", c.compare.blrt.replicates,
                  "replicates of the bootstrap likelihood-ratio test of each step of classes (0: none)")
      ->check(at_least(0))
      ->capture_default_str();
  cmd->add_option("--blrt-starts", c.compare.blrt.starts, "fits per hypothesis and replicate of the test")
      ->check(at_least(1))
      ->capture_default_str();
  add_rating_options(cmd, c.compare.ratings);
  add_fit_options(cmd, c.compare.fit);
  add_membership_options(cmd, c.compare.ratings.covariates, c.membership);
  cmd->add_option("--groups", c.compare.ratings.group,
                  "column of the cases' groups: fit each model's invariance ladder, with --blrt a bootstrap p where a fit is "
                  "at the edge");
  cmd->add_option("--groups-output", c.compare.groups_csv_path, "CSV file of the invariance ladder")->capture_default_str();
  // Takes no directory lock, since compare works from a CSV file and writes to the paths named by
  // its options rather than into a prepared directory.
  cmd->callback([&c, cmd] {
    c.compare.membership = *parse_membership(c.membership);
    // The path has a default, so its value alone cannot show whether the user chose it; the
    // option's count can.
    c.compare.csv_path_given = cmd->get_option("--output")->count() > 0;
    // These lists reach the callback as unchecked text, unlike prepare's single choices: the grid
    // functions interpret ranges such as 1-4 and the word "all".
    c.compare.grid = with_latent(parse_grid(c.classes, c.compare_thresholds, c.errors, c.ogives), c.latent);
    // Bounded before the copy below, so that the bootstrap test gets the same limit as the fits.
    // The test has no options of its own for threads, seed or method and takes all three from the
    // fit.
    c.compare.fit.jobs = bounded_jobs(c.compare.fit.jobs);
    const ThreadBudget budget(budget_of(c.compare.fit.jobs));
    c.compare.blrt.jobs = c.compare.fit.jobs;
    c.compare.blrt.seed = c.compare.fit.seed;
    c.compare.blrt.method = c.compare.fit.method;
    ProgressBar bar;
    say(compare(c.csv, c.compare, [&bar](int done, int total) { bar(done, total); }));
  });
}

void define_bootstrap(CLI::App& app, Commands& c) {
  CLI::App* cmd = app.add_subcommand("bootstrap", "parametric bootstrap of the fitted model of DIR");
  cmd->add_option("dir", c.dir, "directory fitted by vornfit fit")->required();
  cmd->add_option("--replicates,-B", c.bootstrap.replicates, "data sets drawn from the fit")
      ->check(at_least(1))
      ->capture_default_str();
  cmd->add_option("--starts", c.bootstrap.starts, "fits per replicate: the fitted estimate and random restarts")
      ->check(at_least(1))
      ->capture_default_str();
  cmd->add_option("--jobs,-j", c.bootstrap.jobs, "threads (default: one per core)")->check(at_least(0));
  cmd->add_option("--seed", c.bootstrap.seed, "seed of the draws and restarts")->check(seed_number())->capture_default_str();
  add_method_option(cmd, c.bootstrap.method);
  cmd->add_flag("--resume", c.bootstrap.resume,
                "go on from the replicates that a stopped bootstrap of the same options finished");
  cmd->callback([&c] {
    // The inner function reads c.bootstrap only when it is called, after fit_in_directory has
    // bounded its jobs.
    fit_in_directory(c.bootstrap.jobs, c.dir, "bootstrap",
                     [&c](const Progress& p) { return bootstrap_directory(c.dir, c.bootstrap, p); });
  });
}

void define_export(CLI::App& app, Commands& c) {
  CLI::App* cmd = app.add_subcommand("export", "the fitted model of DIR as JSON or CSV tables");
  cmd->add_option("dir", c.dir, "directory fitted by vornfit fit")->required();
  auto* json = cmd->add_flag("--json", c.json, "one JSON document (standard output, or the file -o names)");
  auto* csv = cmd->add_flag("--csv", c.csv_tables, "one CSV table per block, in the directory -o names (default DIR/tables)");
  // Giving both flags fails during parsing. Giving neither cannot be caught there, as neither is
  // required by itself, so the callback tests for it.
  json->excludes(csv);
  cmd->add_option("-o,--output", c.out, "where to write");
  cmd->add_option("--panel", c.panel, "raters in order, with commas: the panel design's chosen list");
  cmd->callback([&c] {
    if (!gathering_rank()) return;  // it shares no work
    // A RequiredError is a ParseError, so run_cli handles it like any other usage error, with
    // status 2 rather than 1.
    if (!c.json && !c.csv_tables) throw CLI::RequiredError("--json or --csv");
    // The default tables directory is inside DIR.
    const auto lock = c.csv_tables && c.out.empty() ? lock_of(c.dir, "export") : nullptr;
    // Exactly one of the two flags is set by now, so testing json decides the form.
    std::cout << export_directory(c.dir, c.json ? ExportForm::json : ExportForm::csv, c.out, c.panel);
  });
}

void define_plot(CLI::App& app, Commands& c) {
  CLI::App* cmd = app.add_subcommand("plot", "an HTML page of figures of the fitted model of DIR");
  cmd->add_option("dir", c.dir, "directory fitted by vornfit fit")->required();
  cmd->add_option("-o,--output", c.out, "HTML file to write")->required();
  cmd->add_option("--panel", c.panel, "raters in order, with commas: the panel design's chosen list");
  cmd->add_option("--covariate", c.covariate, "of a model with covariates: the one to plot the class probabilities against (default: the first)");
  cmd->callback([&c] {
    if (!gathering_rank()) return;  // it shares no work
    std::cout << plot_directory(c.dir, c.out, c.panel, c.covariate);
  });
}

// CLI11 takes an unknown command for a missing one.
void refuse_unknown_command(const CLI::App& app, int argc, char** argv) {
  // With no argument, or with an option first, CLI11 gives the right answer itself, be it help or
  // a missing command.
  if (argc < 2 || argv[1][0] == '-') return;
  std::string names;
  // With an empty filter this returns every defined subcommand; without an argument, as in
  // out_of_memory, it returns only those parsed from the command line.
  for (const CLI::App* sub : app.get_subcommands({})) {
    if (sub->check_name(argv[1])) return;
    names += (names.empty() ? "" : ", ") + sub->get_name();
  }
  // Thrown as a ParseError so that it takes the same path as CLI11's own errors.
  throw CLI::ParseError(std::string(argv[1]) + " is not a command; the commands are " + names,
                        CLI::ExitCodes::ExtrasError);
}

// What to say when memory ran out: that fewer threads need less, to a
// command that has them.
std::string out_of_memory(const CLI::App& app) {
  // Before a subcommand has been parsed the loop finds nothing, and the plain message is returned.
  for (const CLI::App* sub : app.get_subcommands())
    if (sub->get_option_no_throw("--jobs") != nullptr) return "out of memory; fewer threads (--jobs) need less";
  return "out of memory";
}

}  // namespace

// Runs one command and returns the process status: 0 for success or help, 2 for a usage error and
// 1 for a failure at work, unless the rank session settles on another.
int run_cli(int argc, char** argv) {
  RankSession ranks(argc, argv);
  // Needs the session above to know the rank, and must come before any callback can write a file.
  set_this_process_writes(gathering_rank());
  CLI::App app{"vornfit: from a ratings spreadsheet to the best located latent class model"};
  app.require_subcommand(1);
  Commands c;
  define_prepare(app, c);
  define_fit(app, c);
  define_compare(app, c);
  define_bootstrap(app, c);
  define_export(app, c);
  define_plot(app, c);
  int status = 0;
  std::string error;
  // The order of the handlers matters: ParseError and bad_alloc both derive from std::exception
  // and would otherwise end in the last one. A request for help arrives as a ParseError too, with
  // exit code 0, hence the mapping of 0 to 0 and of the rest to 2. That branch leaves `error`
  // empty because app.exit has already printed the message.
  try {
    refuse_unknown_command(app, argc, argv);
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Every rank parses alike; one says so.
    status = (gathering_rank() ? app.exit(e) : e.get_exit_code()) == 0 ? 0 : 2;
  } catch (const std::bad_alloc&) {
    status = 1;
    error = out_of_memory(app);
  } catch (const std::exception& e) {  // a ToolError, or a failure of the system (files)
    status = 1;
    error = e.what();
  }
  // Success and the handled errors all come through here, with no return before it, so each rank
  // reports its outcome to the session. What follows uses the session's status and message, not
  // the local ones.
  const RankSession::Ending ending = ranks.end(status, error);
  if (!ending.message.empty()) {
    // Standard output is buffered; flushing it first keeps a report ahead of the error when both
    // go to one terminal.
    std::cout.flush();
    // Whatever a message quotes (a path, a name from a file), it stays one line.
    std::fprintf(stderr, "vornfit: %s\n", one_line(ending.message).c_str());
  }
  return ending.status;
}

}  // namespace vornfit
