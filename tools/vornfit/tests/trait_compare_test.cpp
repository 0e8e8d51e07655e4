// The trait model beside the classes in compare: its row, the choice of
// latent structures, and which wins on BIC for data simulated from a trait
// and from two well-separated classes.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "base/draws.h"
#include "commands/compare.h"
#include "test_files.h"

namespace vornfit {
namespace {

using testing::ScratchDir;

TEST(CompareLatent, ChoosesClassesTraitOrBoth) {
  const std::vector<Model> grid = parse_grid("2-3", "per-rater,bias", "free", "normal");
  EXPECT_EQ(with_latent(grid, "classes").size(), 4u);
  const std::vector<Model> both = with_latent(grid, "all");
  ASSERT_EQ(both.size(), 6u);
  EXPECT_TRUE(both[4].trait && both[4].thresholds == ThresholdModel::per_rater && both[4].classes == 0);
  EXPECT_TRUE(both[5].trait && both[5].thresholds == ThresholdModel::bias);
  EXPECT_EQ(with_latent(grid, "trait").size(), 2u);
  EXPECT_EQ(with_latent(grid, "classes,trait").size(), 6u);
  EXPECT_EQ(testing::error_of([&] { with_latent(grid, "factors"); }), "--latent: factors is not one of the choices (or all)");
}

// Cases of `raters` raters in 4 categories, each rater's latent impression
// the case's latent value plus normal error of SD 1 / alpha, cut at -1, 0
// and 1: a standard normal latent value, or one of -2 and 2.
std::string simulated_csv(int cases, int raters, double alpha, bool two_classes, uint64_t seed) {
  Draws draws(seed);
  const auto normal = [&] {
    // Box and Muller, from the project's own uniforms.
    const double u = 1 - draws.uniform(), v = draws.uniform();
    return std::sqrt(-2 * std::log(u)) * std::cos(2 * std::numbers::pi * v);
  };
  std::string s;
  for (int i = 0; i < raters; ++i) s += std::string(i ? "," : "") + "r" + std::to_string(i + 1);
  s += "\n";
  for (int c = 0; c < cases; ++c) {
    const double latent = two_classes ? (draws.uniform() < 0.5 ? -2.0 : 2.0) : normal();
    for (int i = 0; i < raters; ++i) {
      const double y = latent + normal() / alpha;
      s += std::string(i ? "," : "") + std::to_string(1 + (y > -1) + (y > 0) + (y > 1));
    }
    s += "\n";
  }
  return s;
}

// Whether the trait has a lower BIC than every class model of `classes`
// for simulated data, whatever their flags (compare ranks flagged fits
// after proper ones).
bool trait_wins(const std::string& csv_text, const std::string& classes) {
  ScratchDir dir;
  write_file(dir.path("ratings.csv"), csv_text);
  CompareOptions o;
  o.grid = with_latent(parse_grid(classes, "per-rater", "free", "normal"), "all");
  o.fit = {2, 4, 7, Method::lbfgs};
  const RatingData d = read_rating_data(dir.path("ratings.csv"), o.ratings);
  double trait = INFINITY, best_classes = INFINITY;
  for (const ComparedModel& r : compare_models(d, o, nullptr).rows)
    (r.model.trait ? trait : best_classes) = std::fmin(r.model.trait ? trait : best_classes, r.fit.ic.BIC);
  return trait < best_classes;
}

TEST(CompareLatent, TraitDataAreWonByTheTraitAndClassDataByClasses) {
  int wins = 0;
  constexpr int kReplicates = 3;
  for (int r = 0; r < kReplicates; ++r) wins += trait_wins(simulated_csv(400, 5, 2, false, 100 + r), "3-5") ? 1 : 0;
  EXPECT_GE(wins, 2);
  EXPECT_FALSE(trait_wins(simulated_csv(400, 5, 2, true, 200), "2"));
}

// The trait row of compare's table and CSV: "trait" for its classes.
TEST(CompareLatent, TheTraitRowSaysTrait) {
  ScratchDir dir;
  write_file(dir.path("ratings.csv"), simulated_csv(200, 4, 2, false, 5));
  CompareOptions o;
  o.grid = with_latent(parse_grid("2", "per-rater", "free", "normal"), "all");
  o.fit = {2, 2, 3, Method::lbfgs};
  o.csv_path = dir.path("compare.csv");
  const std::string table = compare(dir.path("ratings.csv"), o, nullptr);
  EXPECT_NE(table.find("per-rater                          trait "), std::string::npos) << table;
  EXPECT_NE(read_file(o.csv_path).find(",per-rater,no,normal,trait,"), std::string::npos);
}

}  // namespace
}  // namespace vornfit
