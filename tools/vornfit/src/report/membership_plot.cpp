/*
 * Builds a complete HTML page as one string, for a model whose class probabilities depend on
 * covariates. The page function first turns the covariate's name into a column index, so a wrong
 * name throws before any drawing. That index then picks the horizontal axis of the figure, its
 * title and the covariate that the caption leaves out of its list of fixed ones. The design
 * columns are held centred: the probabilities are computed from centred values, and the centre is
 * added back only where a value is drawn.
 */
#include "report/membership_plot.h"

#include <algorithm>
#include <cmath>

#include "base/number_text.h"
#include "base/tool_error.h"
#include "report/agreement_tables.h"
#include "report/svg.h"

namespace vornfit {
namespace {

constexpr double kLeft = 70, kTop = 20, kWidth = 560, kHeight = 300, kRight = 130;
// Both ends of the range are among the points, so 101 of them make 100 equal steps.
constexpr int kPoints = 101;

const std::string kStyle = page_style("1em 2em", {kAxisRule, kTickRule, ".curve { stroke-width: 2; fill: none; }\n",
                                                  ".case { fill-opacity: 0.35; stroke: none; }\n",
                                                  ".threshold { stroke: #999; stroke-dasharray: 4 3; }\n",
                                                  "td, th { padding: 0 1em; text-align: right; }\n"});

// The match is exact, and the result indexes `names`, `centre` and each profile alike. An unknown
// name ends in an error that lists the names the model has.
size_t covariate_index(const Membership& b, const std::string& covariate) {
  if (covariate.empty()) return 0;
  const auto it = std::find(b.names.begin(), b.names.end(), covariate);
  if (it == b.names.end())
    throw ToolError("--covariate: the model has no covariate " + quoted(covariate) + " (it has " + listed(b.names) + ")");
  return static_cast<size_t>(it - b.names.begin());
}

std::string probability_figure(const MembershipDirectory& d, size_t j) {
  const MembershipFit& f = d.fit;
  const Membership& b = f.membership;
  const RatingModel& m = f.model;
  const std::vector<double>& parm = f.best().parm;
  const size_t C = static_cast<size_t>(m.NCLASS);
  // The bounds start inverted, so the first profile replaces both of them.
  double lo = HUGE_VAL, hi = -HUGE_VAL;
  for (const std::vector<double>& p : b.profiles) lo = std::fmin(lo, p[j]), hi = std::fmax(hi, p[j]);
  const Scale x{lo + b.centre[j], hi + b.centre[j], kLeft, kLeft + kWidth};
  // The pixel range runs from the bottom of the plot to its top because SVG's y grows downwards:
  // probability 0 lands at 320 and 1 at 20.
  const Scale y{0, 1, kTop + kHeight, kTop};
  std::string s = svg_open("membership", static_cast<int>(kLeft + kWidth + kRight), static_cast<int>(kTop + kHeight + 50),
                           "class probabilities against " + b.names[j]);
  s += bottom_axis(x, kTop + kHeight, b.names[j]) + left_axis(y, kLeft, "class probability");
  // Zero in a centred column is that covariate's mean. Only `at[j]` changes below, so the curves
  // hold the other covariates at their means.
  std::vector<double> at(b.covariates(), 0.0), pi(C);
  std::vector<std::vector<std::pair<double, double>>> curves(C);
  for (int k = 0; k < kPoints; ++k) {
    at[j] = lo + (hi - lo) * k / (kPoints - 1);
    // The two pointers bound the membership parameters, from `m.weights()` up to `m.NPARM`, within
    // the full parameter vector; `pi` receives one probability per class and is reused at the next
    // point.
    class_probabilities(b.form, C, parm.data() + m.weights(), parm.data() + m.NPARM, at, pi.data());
    for (size_t c = 0; c < C; ++c) curves[c].push_back({x(at[j] + b.centre[j]), y(pi[c])});
  }
  // A point uses its profile's own values in every column, not the means, so it can lie off the
  // curve of its class.
  for (const std::vector<double>& p : b.profiles) {
    class_probabilities(b.form, C, parm.data() + m.weights(), parm.data() + m.NPARM, p, pi.data());
    for (size_t c = 0; c < C; ++c)
      s += circle(x(p[j] + b.centre[j]), y(pi[c]), 2.5, "class=\"case\" fill=\"" + std::string(colour(static_cast<int>(c))) + "\"");
  }
  for (size_t c = 0; c < C; ++c) {
    s += polyline(curves[c], "class=\"curve\" stroke=\"" + std::string(colour(static_cast<int>(c))) + "\"");
    s += text(kLeft + kWidth + 10, kTop + 16 * (static_cast<double>(c) + 1), "class " + std::to_string(c + 1),
              "class=\"tick\" style=\"fill: " + std::string(colour(static_cast<int>(c))) + "\"");
  }
  return s + svg_close();
}

// The raters' accuracy, agreement and panel design, each case classified
// by its own class probabilities.
std::string raters_section(const MembershipDirectory& d) {
  const std::vector<std::string>& raters = d.labels.raters;
  return raters_sections(d.fit.accuracy, d.agreement, raters,
                         "Expected accuracy of classifying a case (the probability that its most probable class given "
                         "its ratings and its own class probabilities is its class), the mean over the cases, against "
                         "the number of raters who rate it: the best raters of the panel, the average over sets of that "
                         "many, and the chosen list (--panel) in its order.");
}

}  // namespace

std::string membership_plot_html(const MembershipDirectory& d, const std::string& covariate) {
  const Membership& b = d.fit.membership;
  const size_t j = covariate_index(b, covariate);
  std::string others;
  // Collects name and mean of the covariates held fixed. With a single covariate the text stays
  // empty, and the caption then drops its parenthesis.
  for (size_t k = 0; k < b.covariates(); ++k)
    if (k != j) others += (others.empty() ? "" : ", ") + b.names[k] + " " + fixed(b.centre[k], 4);
  const std::string& title = d.control.title;
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + escaped(title) +
         "</title>\n" + kStyle + "</head>\n<body>\n<h1>" + escaped(title) + "</h1>\n<p>" +
         escaped(membership_name(b.form) + " class membership, LL " + fixed(d.fit.best().LL, 2) + ", " +
                 std::to_string(d.fit.ic.parameters) + " parameters, BIC " + fixed(d.fit.ic.BIC, 2)) +
         "</p>\n<figure>\n" + probability_figure(d, j) + "<figcaption>" +
         escaped("Class probabilities against " + b.names[j] +
                 (others.empty() ? std::string() : " (the others at their means: " + others + ")") +
                 "; the points are the class probabilities of the cases' covariate profiles, by all their covariates.") +
         "</figcaption>\n</figure>\n" + raters_section(d) + "</body>\n</html>\n";
}

}  // namespace vornfit
