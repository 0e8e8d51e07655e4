// What the ranks send each other comes back whole. Every member here holds a
// value unlike its default, so one read in another's place comes back
// different; a member added to a struct but not to its serialiser does not
// compile (mpi_messages.cpp).
#include "parallel/mpi/mpi_messages.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace vornfit {
namespace {

StartFit result(int group, int start) {
  const FitCheck check{.lik = {-123.25 - group, 4.5, 6.75, std::log(1e-9) / 3},
                       .converged = true,
                       .flags = {kDisordered, kOnLimit},
                       .on_limit = {3, 11},
                       .boundary_probabilities = 7};
  return {group, start, 1, "the run failed", Method::lbfgs, true, 4242, check, 8.125, {0.1, -2.0 / 3, 1e-310}, 0.75};
}

StartOutput fitted() {
  const RatingModel m{.NCLASS = 2, .NITEM = 3, .NCAT = 4, .KEQERR = 1, .KTHRES = 2, .KOGIVE = 3,
                      .NALPHA = 5, .NBIAS = 6, .NTSET = 7, .NPARM = 8, .held_fixed = {2, 5},
                      .patterns = {{1, 2, 0}, {4, 3, 1}}, .freq = {12.5, 3}, .N = 15.5};
  return {result(1, 2), {"INPUT bytes", "OUTPUT bytes", "START bytes", "console bytes"}, m};
}

TEST(MpiMessages, AFitComesBackWithItsJob) {
  const StartOutput f = fitted();
  const size_t job = (size_t{1} << 40) + 9;  // beyond 32 bits
  const auto [k, back] = unpacked_fit(packed_fit(job, f));
  EXPECT_EQ(k, job);
  EXPECT_TRUE(back == f);
}

TEST(MpiMessages, ARunComesBackWhole) {
  StartsRun run;
  run.results = {result(3, 1), result(1, 2)};
  // A degenerate fit's likelihood is infinite.
  run.results[1].check.lik.LL = -std::numeric_limits<double>::infinity();
  run.results[1].check.lik.G2 = std::numeric_limits<double>::infinity();
  run.winner = {1, -1};
  run.winner_files = {fitted().files, {"in", "out", "start", "console"}};
  run.models = {fitted().model, RatingModel{}};
  run.threads = 9;
  EXPECT_TRUE(unpacked_run(packed_run(run)) == run);
}

}  // namespace
}  // namespace vornfit
