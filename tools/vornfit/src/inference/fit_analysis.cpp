/*
 * Builds the reported analysis of a fit from its parameter vector, and writes the text lines that
 * summarise it. The central function first checks the fit and finds the rank at the estimate, then
 * takes the model's dimension and the information matrix, side by side when it can. Comparing rank
 * with dimension decides whether the fit is at a boundary, and that flag then steers the notes on
 * the standard errors, so it has to be set before they are written. Class numbers come in two
 * kinds, the engine's and the canonical, and the order vector translates canonical to engine. The
 * text functions only read the finished analysis.
 */
#include "inference/fit_analysis.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "inference/pair_tables.h"
#include "inference/standard_errors.h"
#include "model/identification.h"
#include "model/rating_model.h"
#include "parallel/worker_threads.h"

namespace vornfit {

InformationCriteria information_criteria(const RatingModel& m, double LL, int parameters) {
  InformationCriteria ic;
  const double p = parameters;
  ic.parameters = parameters;
  ic.df = m.saturated_parameters() - p;
  ic.AIC = -2 * LL + 2 * p;
  ic.BIC = -2 * LL + p * std::log(m.N);
  // This logarithm is 0 at N = 22 and negative below it, so for very small samples the term
  // rewards parameters instead of penalising them.
  ic.aBIC = -2 * LL + p * std::log((m.N + 2) / 24);
  ic.CAIC = -2 * LL + p * (std::log(m.N) + 1);
  return ic;
}

// Parameter numbers are 1-based, and each block's accessor gives the number just before its first
// parameter. Thresholds start at category 2: with NCAT = 4, set 2 and category 3 give thresholds()
// + 3 + 2, the fifth threshold. Classes go through `order`, since q.cls is canonical.
int engine_parameter(const RatingModel& m, const Quantity& q, const std::vector<int>& order) {
  // Set 0 stands for a value common to the raters, which is stored as the first set.
  const int set = q.set > 0 ? q.set : 1;
  if (q.block == "class_probabilities") return m.weights() + order[static_cast<size_t>(q.cls - 1)];
  if (q.block == "locations") return m.locations() + order[static_cast<size_t>(q.cls - 1)];
  if (q.block == "measurement_error") return m.errors() + set;
  // The last rater's bias has no parameter of its own, so it gets 0, which note_edges must not
  // take for a real number.
  if (q.block == "biases") return set < m.NITEM ? m.biases() + set : 0;
  return m.thresholds() + (set - 1) * (m.NCAT - 1) + q.category - 1;
}

namespace {

constexpr double kEqualThresholds = 1e-8;  // relative to the larger one's size, at least 1

// The categories of each rater that classes give no probability, and the
// pairs of classes that coincide.
std::vector<BoundaryEstimate> boundary_estimates(const RatingModel& m, const std::vector<double>& parm,
                                                 const std::vector<int>& order) {
  const RatingProbabilities r(m, parm, false);
  std::vector<BoundaryEstimate> out;
  for (int i = 1; i <= m.NITEM; ++i)
    for (int j = 1; j <= m.NCAT; ++j) {
      BoundaryEstimate b{i, j, {}, false};
      // Probabilities are looked up by engine class, but the canonical number is what is stored.
      for (size_t c = 1; c <= order.size(); ++c)
        if (r.p(i, order[c - 1], j) < kBoundaryProbability) b.classes.push_back(static_cast<int>(c));
      b.every_class = b.classes.size() == order.size();
      if (!b.classes.empty()) out.push_back(std::move(b));
    }
  // Inverts `order`: {3, 1, 2} becomes {2, 3, 1}, so engine class 3 is canonical class 1. It is
  // needed because coincident_classes works on the engine's numbering.
  std::vector<int> canonical(order.size());
  for (size_t c = 0; c < order.size(); ++c) canonical[static_cast<size_t>(order[c] - 1)] = static_cast<int>(c + 1);
  for (const auto& [c, d] : coincident_classes(unpack(m, parm))) {
    const int a = canonical[static_cast<size_t>(c - 1)], b = canonical[static_cast<size_t>(d - 1)];
    // Rater 0 marks the entry as a pair of classes, which boundary_lines tests for. Renumbering
    // can reverse a pair, hence the sorting.
    out.push_back({0, 0, {std::min(a, b), std::max(a, b)}, false});
  }
  return out;
}

}  // namespace

// Two thresholds of a set kept equal at the edge of their order (a category
// the rater never used): the directions that would part them, over
// `parameters`.
Eigen::MatrixXd parted_thresholds(const RatingModel& m, const std::vector<double>& parm, const std::vector<int>& parameters) {
  std::vector<std::pair<size_t, size_t>> pairs;
  // Gives the position in `parameters`, or its size when K is absent, which the test below uses to
  // skip pairs that are not both in the list.
  auto index = [&](int K) { return std::find(parameters.begin(), parameters.end(), K) - parameters.begin(); };
  // Categories run from 3 because the threshold to category 2 has no lower neighbour in its set.
  // Neighbours only are compared, so three equal thresholds give two pairs.
  for (int t = 1; t <= m.NTSET; ++t)
    for (int j = 3; j <= m.NCAT; ++j) {
      const int K = m.thresholds() + (t - 1) * (m.NCAT - 1) + j - 1;
      const double hi = parm[static_cast<size_t>(K - 1)], lo = parm[static_cast<size_t>(K - 2)];
      const auto a = static_cast<size_t>(index(K)), b = static_cast<size_t>(index(K - 1));
      // For an upper threshold of 50 the gap allowed is 5e-7; for one of 0.2 it stays at 1e-8.
      if (a < parameters.size() && b < parameters.size() && hi - lo <= kEqualThresholds * std::fmax(1.0, std::fabs(hi)))
        pairs.emplace_back(a, b);
    }
  // One row per entry of `parameters` and one column per pair; without equal thresholds the matrix
  // has no columns.
  Eigen::MatrixXd D = Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(parameters.size()), static_cast<Eigen::Index>(pairs.size()));
  for (size_t k = 0; k < pairs.size(); ++k) {
    D(static_cast<Eigen::Index>(pairs[k].first), static_cast<Eigen::Index>(k)) = 1;
    D(static_cast<Eigen::Index>(pairs[k].second), static_cast<Eigen::Index>(k)) = -1;
  }
  return D;
}

// The cases are tried in order of precedence: a search limit hides the other two notes, and a weak
// estimate keeps its standard error. The kBoundary flag must already be final.
void note_edges(FitAnalysis& f) {
  const bool boundary = f.check.has(kBoundary);
  for (ReportedEstimate& e : f.estimates) {
    const bool on_limit = std::find(f.check.on_limit.begin(), f.check.on_limit.end(), e.parameter) != f.check.on_limit.end();
    if (on_limit && e.parameter > 0) {
      // Dropping the value here also makes analyse_fit blank this estimate's covariances.
      e.se.reset();
      e.se_note = kOnLimitNote;
    } else if (boundary && e.se_note == kNotIdentified) {
      e.se_note = kAtBoundary;
    } else if (e.se && *e.se > kWeakFactor * std::fmax(1.0, std::fabs(e.estimate))) {
      e.se_note = kWeakNote;
    }
  }
}

FitAnalysis analyse_fit(const RatingModel& m, const std::vector<double>& parm, bool converged, int threads,
                        std::optional<int> known_dimension) {
  FitAnalysis f;
  f.check = check_fit(m, parm, converged);
  const ModelPoint x = unpack(m, parm);
  f.order = class_order(x);
  const std::vector<int> informative = informative_parameters(m, f.check);
  const PieceRunner run = [threads](int pieces, const std::function<void(int)>& piece) { run_pieces(threads, pieces, piece); };
  // The same list goes to both calls, so the rows of the threshold directions match the parameters
  // that identify works on.
  const Identification id = identify(m, parm, informative, parted_thresholds(m, parm, informative), kLocalTolerance, run);
  // An estimate that sees every direction it can over all free parameters
  // settles the dimension; else it is sought at interior points, apart from
  // the information at the estimate: two threads take them when there are
  // two.
  int dimension = known_dimension.value_or(0);
  Information info;
  const bool settled = known_dimension || (f.check.on_limit.empty() && id.rank == id.most);
  if (!known_dimension && settled) dimension = model_dimension(m, parm, id.rank, run);
  // Task 0 seeks the dimension and task 1 computes the information. Starting at 1 skips the search
  // when the dimension is settled. The counter hands each task to one thread, so the two results
  // need no lock, but both must be complete before the code below reads them.
  std::atomic<int> next{settled ? 1 : 0};
  run_on_threads(threads == 1 || settled ? 1 : 2, [&] {
    for (int k = next++; k < 2; k = next++) {
      if (k == 0) dimension = model_dimension(m, parm, 0, run);
      else info = information(m, parm, f.check, id, threads);
    }
  });
  f.ic = information_criteria(m, f.check.lik.LL, dimension);
  // Each parameter on a search limit is held as known, one direction less.
  f.local_rank = id.rank + static_cast<int>(f.check.on_limit.size());
  // With rank 10, one parameter on a limit and dimension 12, the local rank is 11 and the fit is
  // at the boundary.
  if (f.local_rank < dimension) {
    f.check.flags.push_back(kBoundary);
    f.boundary = boundary_estimates(m, parm, f.order);
  }

  const std::vector<Quantity> q = reported_quantities(m);
  const std::vector<double> canonical = canonical_values(m, x, f.order);
  const std::vector<double> engine = engine_values(m, x, f.order);
  const QuantityErrors se = standard_errors(info, m, parm, f.order, threads);
  for (size_t k = 0; k < q.size(); ++k)
    f.estimates.push_back({q[k], engine_parameter(m, q[k], f.order), canonical[k], engine[k], se.se[k], se.note[k]});
  note_edges(f);
  f.covariance = se.covariance;
  // Runs after note_edges, which may have removed more standard errors. Row and column are both
  // set, keeping the matrix symmetric.
  for (size_t k = 0; k < f.estimates.size(); ++k)
    if (!f.estimates[k].se && !f.covariance.empty())
      for (size_t l = 0; l < f.estimates.size(); ++l) f.covariance[k][l] = f.covariance[l][k] = NAN;
  f.responses = response_probabilities(info, m, parm, f.order);
  f.accuracy = rater_accuracy(info, m, parm, f.order);
  // note_edges covers the estimates only, so the raters' accuracies get the same change of note
  // here.
  for (RaterAccuracy& a : f.accuracy)
    if (f.check.has(kBoundary) && a.se_note == kNotIdentified) a.se_note = kAtBoundary;
  const RatingProbabilities r(m, parm, false);
  // One pass over the tables fills both lists in the same pair order; the sort that follows breaks
  // that match, so their entries must be paired by rater and not by index.
  for_each_pair_table(m, [&](int a, int b, const std::vector<double>& observed) {
    f.residuals.push_back(pair_residual(m, r, a, b, observed));
    f.observed_pairs.push_back(observed_agreement(a, b, observed, m.NCAT));
  });
  sort_residuals(f.residuals);
  f.quality = classification_quality(m, parm, f.order);
  return f;
}

// The rows of the Jacobian are numbered by the order in which values are appended, and the output
// loop counts through them again, so both loop nests must keep the same order.
std::vector<ResponseProbability> response_probabilities(const Information& info, const RatingModel& m,
                                                        const std::vector<double>& parm, const std::vector<int>& order) {
  // By rater, then canonical class, then category, with their partials
  // (each over the few parameters of its rater and class) over info.free.
  const RatingProbabilities r(m, parm, true);
  const std::vector<int> column = information_columns(info, m);
  std::vector<double> value;
  std::vector<Eigen::Triplet<double>> partials;
  for (int i = 1; i <= m.NITEM; ++i)
    for (int c : order)
      for (int j = 1; j <= m.NCAT; ++j) {
        // The row is the current count of values, so the partials have to be added before the
        // value itself is. Parameters with a negative column are not among the free ones and
        // contribute nothing.
        for (const Partial& d : r.partials(i, c, j))
          if (const int q = column[static_cast<size_t>(d.K)]; q >= 0)
            partials.emplace_back(static_cast<int>(value.size()), q, d.d);
        value.push_back(r.p(i, c, j));
      }
  QuantityJacobian D(static_cast<Eigen::Index>(value.size()), static_cast<Eigen::Index>(info.free.size()));
  D.setFromTriplets(partials.begin(), partials.end());
  const QuantityErrors se = delta_method(info, D, false);
  std::vector<ResponseProbability> out;
  size_t k = 0;
  for (int i = 1; i <= m.NITEM; ++i)
    for (size_t c = 1; c <= order.size(); ++c)
      for (int j = 1; j <= m.NCAT; ++j, ++k)
        out.push_back({i, static_cast<int>(c), j, value[k], se.se[k], se.note[k]});
  return out;
}

std::vector<std::string> boundary_lines(const FitAnalysis& f, const std::vector<std::string>& raters,
                                        const std::vector<std::string>& levels) {
  std::vector<std::string> lines;
  for (const BoundaryEstimate& b : f.boundary) {
    if (b.rater == 0) {
      lines.push_back("classes " + std::to_string(b.classes[0]) + " and " + std::to_string(b.classes[1]) + " coincide");
      continue;
    }
    std::string s = raters[static_cast<size_t>(b.rater - 1)] + " = " + levels[static_cast<size_t>(b.category - 1)] +
                    ": probability 0 ";
    // The single class list is spelled out otherwise, as in "in class 2" or "in classes 1, 3".
    if (b.every_class) {
      s += "in every class";
    } else {
      s += b.classes.size() == 1 ? "in class" : "in classes";
      for (size_t k = 0; k < b.classes.size(); ++k) s += (k ? ", " : " ") + std::to_string(b.classes[k]);
    }
    lines.push_back(s);
  }
  return lines;
}

std::string boundary_note(const FitAnalysis& f, const std::vector<std::string>& raters,
                          const std::vector<std::string>& levels) {
  std::string s;
  // local_rank and the dimension differ exactly when this flag was set by analyse_fit, which also
  // filled the boundary list used here.
  if (f.check.has(kBoundary)) {
    s += "boundary: the estimate has " + std::to_string(f.local_rank) + " of the model's " +
         std::to_string(f.ic.parameters) + " directions; at the boundary:";
    const std::vector<std::string> lines = boundary_lines(f, raters, levels);
    for (size_t k = 0; k < lines.size(); ++k) s += (k ? "; " : " ") + lines[k];
    s += "\nstandard errors are of the other estimates, with these held fixed\n";
  }
  std::string weak;
  // Weak estimates are listed whether or not the fit is at a boundary.
  for (const ReportedEstimate& e : f.estimates)
    if (e.se_note == kWeakNote) weak += (weak.empty() ? "" : ", ") + quantity_name(e.quantity, raters);
  if (!weak.empty()) s += "note: weakly identified (a standard error over 100 times its scale): " + weak + "\n";
  return s;
}

std::string local_fit_lines(const FitAnalysis& f, const std::vector<std::string>& raters) {
  constexpr size_t kPairsShown = 3;
  const ClassificationQuality& q = f.quality;
  char text[128];
  std::snprintf(text, sizeof text, "classification: entropy R2 %.3f, expected proportion misclassified %.3f; ",
                q.entropy_R2, q.misclassified);
  std::string s = std::string(text) + "average posterior by class";
  for (size_t c = 0; c < q.average_posterior.size(); ++c) {
    // A class no case is assigned to has no average.
    if (std::isfinite(q.average_posterior[c]))
      std::snprintf(text, sizeof text, "%s %.3f", c ? "," : "", q.average_posterior[c]);
    else
      std::snprintf(text, sizeof text, "%s -", c ? "," : "");
    s += text;
  }
  // Without any pair of raters the text ends after the classification line.
  if (f.residuals.empty()) return s + "\n";
  s += "\nlargest bivariate residuals (X2/df):";
  // Takes the first entries as they stand, relying on the order sort_residuals left.
  for (size_t k = 0; k < f.residuals.size() && k < kPairsShown; ++k) {
    const PairResidual& r = f.residuals[k];
    std::snprintf(text, sizeof text, "%s %s-%s %.2f", k ? "," : "", raters[static_cast<size_t>(r.a - 1)].c_str(),
                  raters[static_cast<size_t>(r.b - 1)].c_str(), r.ratio());
    s += text;
  }
  return s + "\n";
}

}  // namespace vornfit
