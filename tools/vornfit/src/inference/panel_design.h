// Panel design: the expected accuracy of classifying a case by the ratings
// of k raters of the panel, from the fitted model. A case is put in the
// latent point (class) of largest posterior probability given the k
// ratings, and the accuracy is the probability that this is its own point:
//   A(S) = sum over the patterns x of S of max_t w_t prod_{i in S} p(i, t, x_i),
// the expected largest posterior. For each k it gives the best k raters,
// the average over the subsets of k raters and, when asked for, the first
// k raters of a chosen list.
//   Exact where the patterns of S can be listed (NCAT^k at most
//   kExactPatterns), else by simulation: kSimulatedCases cases drawn from
//   the model with the fixed seed kPanelSeed (their point, then every
//   rater's rating), A(S) the mean of their largest posterior given the
//   ratings of S (which has a smaller variance than the proportion
//   classified right). Every subset is judged on the same cases.
//   Cases whose points' weights differ (profiles, latent_points.h) are
//   each classified by their own weights: A(S) is the mean over the
//   profiles by their shares, listed while NCAT^k times the profiles is at
//   most kExactPatterns (and always for one rater), and a simulated case
//   draws its profile before its point.
//   The best k: searched over every subset when there are at most
//   kMostSubsets, else the best k - 1 raters with the rater added that
//   raises the accuracy most, or the best of the random subsets below when
//   one of them does better.
//   The average over the subsets of k: of every subset when there are at
//   most kMostSubsets, else of the first k raters of kSampledOrders random
//   orders of the panel (fixed seed), each a subset drawn at random.
//   k runs to the panel's size, at most kMostPanelRaters.
// A continuous latent variable has no classes to put a case in: its panel
// is judged instead by the reliability of the EAP score of the k ratings,
// var(EAP) / var(trait), over the same patterns, exact or simulated alike:
//   R(S) = sum over the patterns x of S of P(x) (E(theta | x) - mu)^2 / var(theta)
//        = 1 - sum over x of P(x) var(theta | x) / var(theta),
// with mu and var(theta) the mean and variance of the points' values; the
// simulated cases average the second form, whose terms vary far less.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "model/latent_points.h"

namespace vornfit {

inline constexpr double kExactPatterns = 4096;
inline constexpr int kSimulatedCases = 10000;
inline constexpr uint64_t kPanelSeed = 20260101;
inline constexpr double kMostSubsets = 500;
inline constexpr int kSampledOrders = 200;
inline constexpr int kMostPanelRaters = 30;
inline constexpr double kRescaleBelow = 1e-8;

struct PanelRow {
  int k = 0;
  bool exact = false;           // the patterns of k raters listed, else simulated
  double best = 0;
  std::vector<int> best_raters;  // from 1, rising
  bool best_searched = false;   // over every subset, else by adding a rater
  double average = 0;
  double subsets = 0;           // the subsets averaged
  bool every_subset = false;    // all of them, else drawn at random
  std::optional<double> chosen;  // the first k raters of the chosen list
};

// What a panel is judged by.
enum class PanelMeasure { accuracy, reliability };

struct PanelDesign {
  PanelMeasure measure = PanelMeasure::accuracy;
  std::vector<int> chosen;  // raters from 1, in the order given; empty when none
  std::vector<PanelRow> rows;
};

// The accuracy of the raters `raters` (from 1) classifying a case, exact or
// simulated as above.
class PanelAccuracy {
 public:
  // `nodes`: the latent variable's value at each point, for the
  // reliability; empty for the accuracy of classes.
  explicit PanelAccuracy(const LatentPoints& x, const std::vector<double>& nodes = {});
  bool exact(size_t k) const;
  // prefixes() may run on several threads at once once it has run on one.
  double operator()(const std::vector<int>& raters);
  // The accuracy of the first k raters of `order`, k = 1 .. order.size().
  std::vector<double> prefixes(const std::vector<int>& order);
  // The best `raters` with one rater added: the one that raises the
  // accuracy most (the first such); returns its accuracy.
  double add_best(std::vector<int>& raters);

 private:
  double listed(const std::vector<int>& raters) const;
  const std::vector<uint8_t>& cases();
  // The simulated cases' ratings by `rater`, case by case.
  const uint8_t* ratings_of(int rater);
  // Every simulated case's prior: the weights of its profile.
  std::vector<double> prior_products();
  // A pattern's share of the measure from its products q_t = P(x, t): the
  // largest (accuracy), or P(x) (1 - var(theta | x) / var(theta)).
  double share(const double* q) const;
  // The same given the pattern: the largest posterior, or
  // 1 - var(theta | x) / var(theta).
  double given(const double* q) const;
  // The mean measure of every simulated case given its ratings, from its
  // products, which are scaled to their largest before they could underflow.
  double mean_given(const std::vector<double>& products) const;
  void multiply(std::vector<double>& products, int rater);
  // The mean largest posterior of the simulated cases with `rater`'s
  // rating added to their products.
  double with_rater(const std::vector<double>& products, int rater);

  const LatentPoints& x_;
  std::vector<double> centred_;  // the nodes less their mean; empty for classes
  double variance_ = 1;          // of the nodes
  std::vector<uint8_t> cases_;  // category of every case, rater by rater; made when first needed
  std::vector<int> case_profile_;  // of every case, with cases_, when the points have profiles
};

// `chosen`: raters from 1, in order (may be empty); the random orders'
// accuracies on `threads` threads, which leave the result as it is;
// `nodes`: as PanelAccuracy's, for the reliability.
PanelDesign panel_design(const LatentPoints& x, const std::vector<int>& chosen = {}, int threads = 1,
                         const std::vector<double>& nodes = {});

// The accuracy a panel is designed for, 95%, or for the reliability 0.9.
inline constexpr double kTargetAccuracy = 0.95, kTargetReliability = 0.9;
inline double panel_target(const PanelDesign& d) {
  return d.measure == PanelMeasure::reliability ? kTargetReliability : kTargetAccuracy;
}

// The least k whose best (or average) accuracy reaches `target`; 0 when none
// in the table does.
int raters_needed(const PanelDesign& d, double target, bool best);

}  // namespace vornfit
