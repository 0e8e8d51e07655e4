#include "parallel/parallel_fit.h"

#include <atomic>
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "commands/fit_command.h"
#include "run/engine.h"
#include "test_files.h"

namespace vornfit {
namespace {

// The identical thresholds model of the carcinoma ratings with the logistic
// ogive: 15 parameters, quick to fit.
struct Carcinoma {
  std::string input = read_file(testing::reference_case("carc2_kt2_logit") + "/INPUT");
  std::string data = read_file(testing::reference_case("carc2_kt2_logit") + "/DATA");
  ControlFile prepared = read_control("INPUT", input);
};

StartsRun fit_with(const Carcinoma& c, int threads) {
  return fit_all(start_jobs(c.input, c.prepared, 0, {6, threads, 11}), {{c.data, {}}}, 1, {threads});
}

// A caller stops a run by throwing from the progress callback: the other
// threads start no more fits and fit_all rethrows the exception.
TEST(ParallelFit, AnExceptionFromTheProgressCallbackStopsTheRun) {
  const Carcinoma c;
  std::atomic<int> calls{0};
  const auto stop = [&](int, int) {
    ++calls;
    throw std::runtime_error("stopped");
  };
  const std::vector<FitJob> jobs = start_jobs(c.input, c.prepared, 0, {40, 3, 11});
  try {
    fit_all(jobs, {{c.data, {}}}, 1, {3}, stop);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "stopped");
  }
  EXPECT_LE(calls, 3);
}

// Each group is told once, when the last of its fits is in, with the winner
// the whole run ends with.
TEST(ParallelFit, EveryGroupIsToldOnceWhenItsLastFitEnds) {
  const Carcinoma c;
  std::vector<FitJob> jobs = start_jobs(c.input, c.prepared, 0, {3, 3, 11});
  for (const FitJob& j : start_jobs(c.input, c.prepared, 1, {4, 3, 12})) jobs.push_back(j);
  std::vector<int> told(2, 0), winner(2, -2);
  FitAllOptions o{3};
  o.group_done = [&](int g, const StartsRun& run) {
    ++told[static_cast<size_t>(g)];
    winner[static_cast<size_t>(g)] = run.winner[static_cast<size_t>(g)];
    for (size_t k = 0; k < jobs.size(); ++k) {
      if (jobs[k].group == g) {
        EXPECT_EQ(run.results[k].start, jobs[k].start) << "group " << g << " told early";
      }
    }
  };
  const StartsRun run = fit_all(jobs, {{c.data, {}}}, 2, o);
  EXPECT_EQ(told, (std::vector<int>{1, 1}));
  EXPECT_EQ(winner, run.winner);
}

// Data made as their jobs start: on one thread each set once, as its first
// start begins (its other starts find it), and the run the same as with the
// sets given.
TEST(ParallelFit, DataMadeAsTheirJobsStartAreMadeOnceEachInTurn) {
  const Carcinoma c;
  std::vector<FitJob> jobs;
  for (int g = 0; g < 3; ++g)
    for (FitJob j : start_jobs(c.input, c.prepared, g, {3, 1, 11})) {
      j.data = g;
      jobs.push_back(j);
    }
  std::vector<int> made;
  FitAllOptions lazy{1};
  lazy.make_data = [&](int d) {
    made.push_back(d);
    return FitData{c.data, {}};
  };
  const StartsRun run = fit_all(jobs, {}, 3, lazy);
  EXPECT_EQ(made, (std::vector<int>{0, 1, 2}));
  const std::vector<FitData> given(3, FitData{c.data, {}});
  StartsRun expected = fit_all(jobs, given, 3, {1});
  for (StartFit& r : expected.results) r.seconds = 0;
  std::vector<StartFit> got = run.results;
  for (StartFit& r : got) r.seconds = 0;
  EXPECT_EQ(got, expected.results);
}

// A run of many starts holds a line's worth of each: only the winner keeps
// its estimate.
TEST(ParallelFit, OnlyTheWinnerKeepsItsEstimate) {
  const Carcinoma c;
  const StartsRun run = fit_with(c, 3);
  for (size_t k = 0; k < run.results.size(); ++k)
    EXPECT_EQ(run.results[k].parm.empty(), static_cast<int>(k) != run.winner[0]) << k;
  EXPECT_EQ(run.results[static_cast<size_t>(run.winner[0])].parm.size(), static_cast<size_t>(run.models[0].NPARM));
}

TEST(ParallelFit, TheWinnerAndItsFilesDoNotDependOnTheThreadCount) {
  const Carcinoma c;
  const StartsRun one = fit_with(c, 1);
  const StartsRun four = fit_with(c, 4);
  ASSERT_EQ(one.winner[0], four.winner[0]);
  ASSERT_EQ(one.results.size(), 6u);
  for (size_t k = 0; k < one.results.size(); ++k) {
    EXPECT_EQ(one.results[k].start, static_cast<int>(k) + 1);
    EXPECT_EQ(one.results[k].engine_G2, four.results[k].engine_G2);
    EXPECT_EQ(one.results[k].check.lik.LL, four.results[k].check.lik.LL);
    EXPECT_EQ(one.results[k].evaluations, four.results[k].evaluations);
  }
  const FitFiles& a = one.winner_files[0];
  const FitFiles& b = four.winner_files[0];
  EXPECT_EQ(a.input, b.input);
  EXPECT_EQ(a.output, b.output);
  EXPECT_EQ(a.start, b.start);
  EXPECT_EQ(a.console, b.console);
}

TEST(ParallelFit, TheWinnerIsTheBestFitAndItsFilesAreThoseOfAVornRun) {
  const Carcinoma c;
  const StartsRun run = fit_with(c, 3);
  const StartFit& w = run.results[static_cast<size_t>(run.winner[0])];
  for (const StartFit& r : run.results) EXPECT_FALSE(better(r, w)) << r.start;

  vorn::EngineRun vorn_run = vorn::run_engine({{"INPUT", run.winner_files[0].input}, {"DATA", c.data}});
  ASSERT_EQ(vorn_run.status, 0);
  EXPECT_EQ(vorn_run.files["OUTPUT"], run.winner_files[0].output);
  EXPECT_EQ(vorn_run.files["START"], run.winner_files[0].start);
  EXPECT_EQ(vorn_run.console, run.winner_files[0].console);
}

TEST(ParallelFit, StartOneIsThePreparedControlFileItself) {
  const Carcinoma c;
  const std::vector<FitJob> jobs = start_jobs(c.input, c.prepared, 2, {3, 1, 5});
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_EQ(jobs[0].input, c.input);
  EXPECT_EQ(jobs[2].group, 2);
  EXPECT_EQ(jobs[2].start, 3);
  EXPECT_NE(jobs[1].input, jobs[2].input);
}

// Proper converged fits first, by LL; then flagged ones; then those that did
// not converge; degenerate fits last; ties to the earlier start.
TEST(ParallelFit, ProperFitsRankFirstThenFlaggedThenNotConvergedThenDegenerate) {
  const auto fit = [](int start, double LL, bool converged, std::vector<std::string> flags) {
    StartFit r;
    r.start = start;
    r.converged = converged;
    r.check.converged = converged;
    r.check.lik.LL = LL;
    r.check.flags = std::move(flags);
    if (!converged) r.check.flags.push_back(kNotConverged);
    return r;
  };
  const std::vector<StartFit> best_first{
      fit(7, -500, true, {}),           fit(3, -501, true, {}),
      fit(2, -400, true, {kOnLimit}),   fit(1, -450, true, {kDisordered, kEmptyClassFlag}),
      fit(4, -300, false, {}),          fit(6, -200, true, {kDegenerate}),
      fit(5, -250, false, {kDegenerate})};
  for (size_t a = 0; a < best_first.size(); ++a)
    for (size_t b = 0; b < best_first.size(); ++b)
      EXPECT_EQ(better(best_first[a], best_first[b]), a < b) << a << " " << b;
  EXPECT_TRUE(better(fit(1, -500, true, {}), fit(2, -500, true, {})));
  EXPECT_FALSE(better(fit(2, -500, true, {}), fit(2, -500, true, {})));
}

TEST(ParallelFit, AFailedRunIsReportedWithItsFile) {
  const Carcinoma c;
  const StartsRun run = fit_all(start_jobs(c.input, c.prepared, 0, {2, 2, 1}), {{"77\r\n1 2 x\r\n", {}}}, 1, {2});
  EXPECT_EQ(run.winner[0], -1);
  EXPECT_EQ(testing::error_of([&] { refuse_failed_fits(run, "dir"); }).substr(0, 29), "dir/DATA, line 2 (channel 1):");
}

TEST(ParallelFit, StartsCsvListsEveryFit) {
  StartFit r;
  r.start = 2;
  r.check.lik.LL = -723.5;
  r.check.lik.G2 = 483.25;
  r.check.flags = {kOnLimit, kEmptyClassFlag};
  r.engine_G2 = 483.3352063;
  r.evaluations = 7000;
  r.converged = true;
  r.seconds = 0.0504;
  EXPECT_EQ(starts_csv({r}),
            "start,LL,G2,engine_G2,method,evaluations,converged,flags,seconds\n"
            "2,-723.5,483.25,483.335206,stepit,7000,yes,on-search-limit;empty-class,0.050\n");
}

}  // namespace
}  // namespace vornfit
