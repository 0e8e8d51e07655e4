/*
 * Puts two results computed from the same latent points side by side, how the raters agree and how
 * panels of them perform, and turns them into text together with the raters' accuracies. One
 * overload of fit_agreement takes points ready made; the other first derives them from the classes
 * of an analysed fit. Raters travel as numbers from 1, which named_raters makes from names, so the
 * text helpers subtract one whenever they look a name up.
 */
#include "inference/fit_agreement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "base/tool_error.h"

namespace vornfit {

FitAgreement fit_agreement(const RatingModel& m, const LatentPoints& x, const std::vector<int>& chosen, int threads,
                           const std::vector<double>& nodes) {
  return {rater_agreement(m, x), panel_design(x, chosen, threads, nodes)};
}

FitAgreement fit_agreement(const RatingModel& m, const std::vector<double>& parm, const FitAnalysis& f,
                           const std::vector<int>& chosen, int threads) {
  const LatentPoints x = class_points(m, parm, f.order);
  // An analysis of another kind of model may not have counted them.
  const size_t pairs = static_cast<size_t>(m.NITEM) * static_cast<size_t>(m.NITEM - 1) / 2;
  // With NITEM 4 there are 4 * 3 / 2 = 6 pairs; a list of another length is passed over and the
  // agreements are computed from m.
  std::vector<PairAgreement> observed = f.observed_pairs.size() == pairs ? f.observed_pairs : observed_agreements(m);
  return {rater_agreement(m, x, std::move(observed)), panel_design(x, chosen, threads)};
}

// Names must match exactly, spaces included. With raters A, B, C the list "C,A" gives {3, 1}.
// "A,,B" fails on its empty name, but "A," passes, since getline yields nothing after a final
// comma.
std::vector<int> named_raters(const std::string& list, const std::vector<std::string>& raters, const std::string& option) {
  std::vector<int> out;
  std::stringstream in(list);
  for (std::string name; std::getline(in, name, ',');) {
    if (name.empty()) throw ToolError(option + ": an empty rater name");
    const auto it = std::find(raters.begin(), raters.end(), name);
    if (it == raters.end()) throw ToolError(option + ": " + name + " is not a rater");
    const int i = static_cast<int>(it - raters.begin()) + 1;
    if (std::find(out.begin(), out.end(), i) != out.end()) throw ToolError(option + ": " + name + " is named twice");
    out.push_back(i);
  }
  // Reached with nothing only for an empty list; a lone "," has already failed as an empty name.
  if (out.empty()) throw ToolError(option + ": no rater named");
  return out;
}

namespace {

constexpr size_t kRatersShown = 10;
constexpr size_t kPanelRowsShown = 10;

std::string number(const char* format, double v) {
  if (!std::isfinite(v)) return "-";
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

std::string accuracy_line(const std::vector<RaterAccuracy>& accuracy, const std::vector<std::string>& raters) {
  // The first entry decides the heading for the whole line, so the entries must share one measure.
  const bool trait = !accuracy.empty() && accuracy.front().measure == kTraitCorrelation;
  std::string s = trait ? "rater correlation with the trait (SE):" : "rater accuracy (SE):";
  for (size_t k = 0; k < accuracy.size() && k < kRatersShown; ++k) {
    const RaterAccuracy& a = accuracy[k];
    s += (k ? ", " : " ") + raters[static_cast<size_t>(a.rater - 1)] + " " + number("%.3f", a.value) +
         (a.se ? " (" + number("%.3f", *a.se) + ")" : "");
  }
  // With 12 raters, ten are listed and then ", ... (12 raters)".
  if (accuracy.size() > kRatersShown) s += ", ... (" + std::to_string(accuracy.size()) + " raters)";
  return s + "\n";
}

// "0.31 to 0.72" over the pairs, of one statistic.
template <class Of>
std::string pair_range(const std::vector<PairAgreement>& pairs, Of of) {
  // The bounds start crossed, so lo <= hi holds only once a finite value was seen. NaN, 0.31 and
  // 0.72 give "0.310 to 0.720"; no finite value gives "-".
  double lo = INFINITY, hi = -INFINITY;
  for (const PairAgreement& p : pairs)
    if (std::isfinite(of(p))) lo = std::fmin(lo, of(p)), hi = std::fmax(hi, of(p));
  return lo <= hi ? number("%.3f", lo) + " to " + number("%.3f", hi) : "-";
}

std::string agreement_line(const RaterAgreement& a) {
  std::string s = "agreement, observed (model): Fleiss' kappa " + number("%.3f", a.fleiss.observed) + " (" +
                  number("%.3f", a.fleiss.implied) + ")";
  if (a.pairs.empty()) return s + "\n";
  const auto& P = a.pairs;
  return s + "; pairs' kappa " + pair_range(P, [](const PairAgreement& p) { return p.observed.kappa; }) + " (" +
         pair_range(P, [](const PairAgreement& p) { return p.implied.kappa; }) + "), quadratic weighted kappa " +
         pair_range(P, [](const PairAgreement& p) { return p.observed.weighted_kappa; }) + " (" +
         pair_range(P, [](const PairAgreement& p) { return p.implied.weighted_kappa; }) + ")\n";
}

std::string homogeneity_line(const RaterAgreement& a, const std::vector<std::string>& raters) {
  if (a.pairs.empty()) return "";
  int below = 0;
  const PairAgreement* least = &a.pairs.front();
  for (const PairAgreement& p : a.pairs) {
    below += p.homogeneity.p < 0.05 ? 1 : 0;
    // The strict comparison keeps the earliest pair on a tie.
    if (p.homogeneity.p < least->homogeneity.p) least = &p;
  }
  return "marginal homogeneity (Stuart-Maxwell): " + std::to_string(below) + " of " + std::to_string(a.pairs.size()) +
         " pairs at p < 0.05; least p " + number("%.4g", least->homogeneity.p) + " (" +
         raters[static_cast<size_t>(least->a - 1)] + "-" + raters[static_cast<size_t>(least->b - 1)] + ")\n";
}

std::string needed(const PanelDesign& d, double target, bool best) {
  const int k = raters_needed(d, target, best);
  // A count of 0 or less means that no size reached the target: with seven rows the text is "more
  // than 7".
  return k > 0 ? std::to_string(k) : "more than " + std::to_string(d.rows.size());
}

std::string panel_line(const PanelDesign& d) {
  const bool reliability = d.measure == PanelMeasure::reliability;
  const double target = panel_target(d);
  std::string s = reliability ? "panel reliability of the EAP score by raters (best, average):"
                              : "panel accuracy by raters (best, average):";
  for (size_t k = 0; k < d.rows.size() && k < kPanelRowsShown; ++k)
    s += (k ? ", " : " ") + std::to_string(d.rows[k].k) + " " + number("%.3f", d.rows[k].best) + " " +
         number("%.3f", d.rows[k].average);
  if (d.rows.size() > kPanelRowsShown) s += ", ...";
  // The 0.9 and 95% are fixed text while the counts follow panel_target, so the two must change
  // together.
  return s + (reliability ? "; 0.9 with " : "; 95% with ") + needed(d, target, true) + " at best, " +
         needed(d, target, false) + " on average\n";
}

}  // namespace

// The homogeneity line drops out when there are no pairs; the other three are always present.
std::string agreement_lines(const std::vector<RaterAccuracy>& accuracy, const FitAgreement& a,
                            const std::vector<std::string>& raters) {
  return accuracy_line(accuracy, raters) + agreement_line(a.agreement) + homogeneity_line(a.agreement, raters) +
         panel_line(a.panel);
}

}  // namespace vornfit
