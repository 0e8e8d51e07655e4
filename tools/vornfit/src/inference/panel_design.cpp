/*
 * Estimates how well panels of 1, 2, ... raters recover a case's latent point, and picks good
 * panels of each size. PanelAccuracy scores a given panel, by listing every rating pattern when
 * there are few enough and otherwise by averaging over one fixed set of simulated cases. Both ways
 * carry products of prior and rating probabilities, one number per latent point. panel_design goes
 * up through the sizes, trying every subset where that is feasible and otherwise extending the
 * previous size's best panel and comparing it with random ones. The simulated cases are made on
 * first use and shared, so they must exist before several threads score panels.
 */
#include "inference/panel_design.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numeric>

#include "base/draws.h"
#include "parallel/worker_threads.h"

namespace vornfit {

// Empty nodes leave centred_ empty, which is the switch that share and given read: the measure is
// then the largest posterior probability, otherwise a reliability. Centring first means that the
// prior variance is just the weighted sum of squares.
PanelAccuracy::PanelAccuracy(const LatentPoints& x, const std::vector<double>& nodes) : x_(x) {
  if (nodes.empty()) return;
  double mean = 0, square = 0;
  for (size_t t = 0; t < nodes.size(); ++t) mean += x.weight[t] * nodes[t];
  for (size_t t = 0; t < nodes.size(); ++t) {
    centred_.push_back(nodes[t] - mean);
    square += x.weight[t] * centred_.back() * centred_.back();
  }
  variance_ = square;
}

// q holds the joint probabilities of one pattern with each point, so the result is the pattern's
// contribution to the overall mean. For q = (0.3, 0.1) without nodes it is 0.3, which equals the
// posterior 0.75 times the pattern's probability 0.4.
double PanelAccuracy::share(const double* q) const {
  const size_t T = static_cast<size_t>(x_.points());
  if (centred_.empty()) return *std::max_element(q, q + T);
  return given(q) * std::accumulate(q, q + T, 0.0);
}

// 1 - var(theta | x) / var(theta), whose mean is the EAP's variance over
// the trait's (the law of total variance), and which varies far less from
// case to case than the squared EAP does.
double PanelAccuracy::given(const double* q) const {
  // Only ratios of q enter, so a row may have been rescaled by any positive factor. With centred
  // nodes -1 and 1, variance 1 and q = (0.3, 0.1), the EAP is -0.5, the posterior variance 1 -
  // 0.25 = 0.75, and the result 0.25.
  const size_t T = static_cast<size_t>(x_.points());
  if (centred_.empty()) return *std::max_element(q, q + T) / std::accumulate(q, q + T, 0.0);
  double total = 0, first = 0, second = 0;
  for (size_t t = 0; t < T; ++t) {
    total += q[t];
    first += q[t] * centred_[t];
    second += q[t] * centred_[t] * centred_[t];
  }
  if (!(total > 0)) return 0;
  const double eap = first / total;
  return 1 - (second / total - eap * eap) / variance_;
}

bool PanelAccuracy::exact(size_t k) const {
  // The pattern count is taken in double, where a large power cannot wrap round as an integer
  // would. A single rater is listed whatever the count.
  return k == 1 || std::pow(static_cast<double>(x_.categories), static_cast<double>(k)) * x_.profiles() <= kExactPatterns;
}

double PanelAccuracy::listed(const std::vector<int>& raters) const {
  const size_t T = static_cast<size_t>(x_.points()), k = raters.size();
  // The class products of the patterns of the first `depth` raters, depth
  // first: one row of T per depth.
  std::vector<double> products((k + 1) * T);
  double sum = 0;
  // Each level reads the row above and overwrites its own for the next category, so k + 1 rows
  // serve all the patterns and shared beginnings are multiplied once. The lambda takes itself as
  // an argument in order to recurse.
  const auto visit = [&](const auto& self, size_t depth) -> void {
    const double* above = &products[depth * T];
    if (depth == k) {
      sum += share(above);
      return;
    }
    double* here = &products[(depth + 1) * T];
    for (int j = 1; j <= x_.categories; ++j) {
      for (size_t t = 0; t < T; ++t) here[t] = above[t] * x_.p(raters[depth], static_cast<int>(t), j);
      self(self, depth + 1);
    }
  };
  if (x_.share.empty()) {
    std::copy(x_.weight.begin(), x_.weight.end(), products.begin());
    visit(visit, 0);
    return sum;
  }
  double mean = 0;
  // Each profile has its own prior over the points, so the patterns are listed once per profile
  // and the sums averaged by the profiles' shares. The sum must be reset each time, since visit
  // only adds to it.
  for (int v = 0; v < x_.profiles(); ++v) {
    std::copy(x_.weights_of(v), x_.weights_of(v) + T, products.begin());
    sum = 0;
    visit(visit, 0);
    mean += x_.share[static_cast<size_t>(v)] * sum;
  }
  return mean;
}

// The seed is fixed and the cases are kept, so different panels are scored on the same cases and
// their differences are not blurred by fresh draws. The first call writes members without a lock
// and must not overlap with another.
const std::vector<uint8_t>& PanelAccuracy::cases() {
  if (!cases_.empty()) return cases_;
  Draws draws(kPanelSeed);
  // Draws by cumulative probability: with 0.2, 0.5, 0.3 and u = 0.6, F goes 0.2, 0.7 and the
  // result is 1. The last value takes whatever is left, so a sum rounded slightly below 1 still
  // gives a valid index.
  const auto drawn = [&](auto probability, int n) {
    const double u = draws.uniform();
    double F = 0;
    for (int v = 0; v < n - 1; ++v)
      if (u < (F += probability(v))) return v;
    return n - 1;
  };
  const size_t D = static_cast<size_t>(kSimulatedCases);
  cases_.resize(D * static_cast<size_t>(x_.raters));
  // A case of profiles draws its profile first.
  if (!x_.share.empty()) case_profile_.resize(D);
  for (size_t d = 0; d < D; ++d) {
    const double* w = x_.weight.data();
    if (!x_.share.empty()) {
      case_profile_[d] = drawn([&](int v) { return x_.share[static_cast<size_t>(v)]; }, x_.profiles());
      w = x_.weights_of(case_profile_[d]);
    }
    const int t = drawn([&](int v) { return w[static_cast<size_t>(v)]; }, x_.points());
    for (int i = 1; i <= x_.raters; ++i)
      cases_[static_cast<size_t>(i - 1) * D + d] =
          static_cast<uint8_t>(1 + drawn([&](int v) { return x_.p(i, t, v + 1); }, x_.categories));
  }
  return cases_;
}

// The ratings are stored rater by rater, all the cases of rater 1 first, so one rater's column can
// be read in a single run.
const uint8_t* PanelAccuracy::ratings_of(int rater) {
  return &cases()[static_cast<size_t>(rater - 1) * static_cast<size_t>(kSimulatedCases)];
}

void PanelAccuracy::multiply(std::vector<double>& products, int rater) {
  const uint8_t* x = ratings_of(rater);
  const size_t T = static_cast<size_t>(x_.points()), J = static_cast<size_t>(x_.categories);
  // p(rater, t, j) at [(j - 1) * T + t], to read a case's row in order.
  const double* p = &x_.prob[x_.index(rater, 0, 1)];
  for (size_t d = 0; d < static_cast<size_t>(kSimulatedCases); ++d) {
    double* row = &products[d * T];
    const size_t j = x[d] - 1u;
    double top = 0;
    for (size_t t = 0; t < T; ++t) top = std::max(top, row[t] *= p[t * J + j]);
    // The posteriors are ratios: a row is scaled back to its largest only
    // once that has fallen far enough that the next rater could underflow it.
    if (top < kRescaleBelow)
      for (size_t t = 0; t < T; ++t) row[t] /= top;
  }
}

double PanelAccuracy::mean_given(const std::vector<double>& products) const {
  const size_t T = static_cast<size_t>(x_.points());
  double sum = 0;
  // The cases were drawn from the model, so frequent patterns already turn up more often. Each
  // case therefore counts equally and given is used, not share, which would weight by the
  // pattern's probability twice.
  for (size_t d = 0; d < static_cast<size_t>(kSimulatedCases); ++d) sum += given(&products[d * T]);
  return sum / kSimulatedCases;
}

std::vector<double> PanelAccuracy::prior_products() {
  const size_t T = static_cast<size_t>(x_.points());
  // case_profile_ is filled by cases(), so that call has to come before the loop reads it.
  if (!x_.share.empty()) cases();
  std::vector<double> products;
  products.reserve(static_cast<size_t>(kSimulatedCases) * T);
  for (size_t d = 0; d < static_cast<size_t>(kSimulatedCases); ++d) {
    const double* w = x_.share.empty() ? x_.weight.data() : x_.weights_of(case_profile_[d]);
    products.insert(products.end(), w, w + T);
  }
  return products;
}

double PanelAccuracy::operator()(const std::vector<int>& raters) {
  if (exact(raters.size())) return listed(raters);
  std::vector<double> products = prior_products();
  for (int i : raters) multiply(products, i);
  return mean_given(products);
}

// Gives the accuracy of the first 1, 2, ... raters of the order. Once simulation takes over, the
// products are carried from one size to the next: if sizes up to 4 are listed, size 5 multiplies
// in the first four raters and then the fifth, and size 6 only the sixth.
std::vector<double> PanelAccuracy::prefixes(const std::vector<int>& order) {
  std::vector<double> out;
  std::vector<double> products;  // of the raters before k, once simulation takes over
  for (size_t k = 1; k <= order.size(); ++k) {
    const std::vector<int> first(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(k));
    if (exact(k)) {
      out.push_back(listed(first));
      continue;
    }
    if (products.empty()) {
      products = prior_products();
      for (size_t l = 0; l + 1 < k; ++l) multiply(products, order[l]);
    }
    multiply(products, order[k - 1]);
    out.push_back(mean_given(products));
  }
  return out;
}

// Scores the panel behind `products` with one rater added, leaving the products untouched so that
// add_best can try every candidate on the same base. No rescaling is needed, as the row is used
// once and dropped.
double PanelAccuracy::with_rater(const std::vector<double>& products, int rater) {
  const uint8_t* x = ratings_of(rater);
  const size_t T = static_cast<size_t>(x_.points()), J = static_cast<size_t>(x_.categories);
  const double* p = &x_.prob[x_.index(rater, 0, 1)];
  std::vector<double> with(T);
  double a = 0;
  for (size_t d = 0; d < static_cast<size_t>(kSimulatedCases); ++d) {
    const size_t j = x[d] - 1u;
    const double* row = &products[d * T];
    for (size_t t = 0; t < T; ++t) with[t] = row[t] * p[t * J + j];
    a += given(with.data());
  }
  return a / kSimulatedCases;
}

double PanelAccuracy::add_best(std::vector<int>& raters) {
  // Listing or simulation is settled once for the new size, so all candidates are compared by the
  // same method.
  const bool listing = exact(raters.size() + 1);
  std::vector<double> products;
  if (!listing) {
    products = prior_products();
    for (int i : raters) multiply(products, i);
  }
  int best = 0;
  double most = -1;
  for (int i = 1; i <= x_.raters; ++i) {
    if (std::find(raters.begin(), raters.end(), i) != raters.end()) continue;
    std::vector<int> with = raters;
    with.push_back(i);
    const double a = listing ? listed(with) : with_rater(products, i);
    // The strict comparison keeps the lowest-numbered rater on a tie.
    if (a > most) most = a, best = i;
  }
  // upper_bound needs `raters` in rising order on entry, and inserting here keeps it so for the
  // next size.
  raters.insert(std::upper_bound(raters.begin(), raters.end(), best), best);
  return most;
}

namespace {

double binomial(int n, int k) {
  double b = 1;
  // Each step leaves a whole number, a smaller binomial coefficient: for n = 5 and k = 2, b goes
  // 1, 4, 10. Double holds counts far beyond the range of int, though not every digit of them.
  for (int l = 1; l <= k; ++l) b = b * (n - k + l) / l;
  return std::round(b);
}

// The next k-subset of 1..n in lexicographic order; false after the last.
bool next_subset(std::vector<int>& s, int n) {
  // Looks from the right for a member that can still rise, then packs the later ones just behind
  // it. For n = 5, {1, 4, 5} has its last two at their highest, so the 1 rises and the next subset
  // is {2, 3, 4}.
  const int k = static_cast<int>(s.size());
  for (int l = k - 1; l >= 0; --l)
    if (s[static_cast<size_t>(l)] < n - (k - 1 - l)) {
      ++s[static_cast<size_t>(l)];
      for (int m = l + 1; m < k; ++m) s[static_cast<size_t>(m)] = s[static_cast<size_t>(m - 1)] + 1;
      return true;
    }
  return false;
}

// Every subset of k raters: the best (the first of the most accurate) and
// the average.
void search_every_subset(PanelAccuracy& accuracy, int n, PanelRow& row) {
  // Needs row.k and row.subsets to be set already: the first gives the subset's size, the second
  // divides the sum.
  std::vector<int> s(static_cast<size_t>(row.k));
  std::iota(s.begin(), s.end(), 1);
  double sum = 0;
  row.best = -1;
  do {
    const double a = accuracy(s);
    sum += a;
    if (a > row.best) row.best = a, row.best_raters = s;
  } while (next_subset(s, n));
  row.average = sum / row.subsets;
  row.best_searched = row.every_subset = true;
}

// Random orders of the panel, cut at K, with the accuracy of their first
// raters.
struct RandomOrder {
  std::vector<int> raters;
  // Entry k - 1 is for the first k raters.
  std::vector<double> accuracy;
};
// The orders are drawn in turn, and their accuracies taken on `threads`
// threads: the first on this one, which makes the simulated cases that the
// others then only read.
std::vector<RandomOrder> random_orders(PanelAccuracy& accuracy, int n, int K, int threads) {
  Draws draws({static_cast<uint32_t>(kPanelSeed), 1});
  std::vector<RandomOrder> out;
  for (int r = 0; r < kSampledOrders; ++r) {
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 1);
    // The whole panel is shuffled before it is cut to K, so raters beyond the first K numbers can
    // also be drawn.
    for (size_t l = order.size() - 1; l > 0; --l) std::swap(order[l], order[draws.below(l + 1)]);
    order.resize(static_cast<size_t>(K));
    out.push_back({order, {}});
  }
  // All the orders have length K and so switch to simulation at the same size. If any of them
  // needs the simulated cases, this call has made them.
  out[0].accuracy = accuracy.prefixes(out[0].raters);
  std::atomic<size_t> next{1};
  run_on_threads(threads, [&] {
    for (size_t r; (r = next++) < out.size();) out[r].accuracy = accuracy.prefixes(out[r].raters);
  });
  return out;
}

// The best k raters from the best k - 1: the rater added that raises the
// accuracy most, unless one of the random subsets of k does better.
void add_best(PanelAccuracy& accuracy, const std::vector<RandomOrder>& sampled, std::vector<int> best, PanelRow& row) {
  // `best` comes by value and must be the chosen panel of k - 1 raters, in rising order. The
  // random orders guard against the one-at-a-time path missing a better combination.
  const size_t k = static_cast<size_t>(row.k);
  row.best = accuracy.add_best(best);
  row.best_raters = best;
  for (const RandomOrder& o : sampled)
    if (o.accuracy[k - 1] > row.best) {
      row.best = o.accuracy[k - 1];
      row.best_raters.assign(o.raters.begin(), o.raters.begin() + static_cast<std::ptrdiff_t>(k));
      std::sort(row.best_raters.begin(), row.best_raters.end());
    }
}

}  // namespace

PanelDesign panel_design(const LatentPoints& x, const std::vector<int>& chosen, int threads,
                         const std::vector<double>& nodes) {
  PanelAccuracy accuracy(x, nodes);
  const int n = x.raters, K = std::min(n, kMostPanelRaters);
  PanelDesign d;
  d.measure = nodes.empty() ? PanelMeasure::accuracy : PanelMeasure::reliability;
  d.chosen = chosen;
  // The chosen raters are scored in the order given, and no further than the K sizes that get a
  // row.
  std::vector<double> of_chosen = accuracy.prefixes({chosen.begin(), chosen.begin() + std::min<std::ptrdiff_t>(K, std::ssize(chosen))});
  std::vector<RandomOrder> sampled;
  std::vector<int> best;
  for (int k = 1; k <= K; ++k) {
    PanelRow row;
    row.k = k;
    row.exact = accuracy.exact(static_cast<size_t>(k));
    row.subsets = binomial(n, k);
    if (row.subsets <= kMostSubsets) {
      search_every_subset(accuracy, n, row);
    } else {
      // The random orders are drawn at the first size too large to search in full and reused for
      // later ones, since each order already holds the accuracy of all its beginnings.
      if (sampled.empty()) sampled = random_orders(accuracy, n, K, threads);
      for (const RandomOrder& o : sampled) row.average += o.accuracy[static_cast<size_t>(k - 1)] / kSampledOrders;
      // The count becomes the number of random panels that the average was taken over, no longer
      // the number that exist.
      row.subsets = kSampledOrders;
      add_best(accuracy, sampled, best, row);
    }
    // Carried on after a full search as well, so the stepwise path starts from the best panel of
    // the last size searched.
    best = row.best_raters;
    if (static_cast<size_t>(k) <= of_chosen.size()) row.chosen = of_chosen[static_cast<size_t>(k - 1)];
    d.rows.push_back(std::move(row));
  }
  return d;
}

int raters_needed(const PanelDesign& d, double target, bool best) {
  // The rows run from k = 1 upwards, so the first to reach the target has the fewest raters; 0
  // means that no size in the table reaches it.
  for (const PanelRow& r : d.rows)
    if ((best ? r.best : r.average) >= target) return r.k;
  return 0;
}

}  // namespace vornfit
