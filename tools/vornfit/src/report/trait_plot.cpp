/*
 * Writes the page as one string: the heading and the lines on the fit, the trait's figure, then
 * the sections on the raters. The figure puts the density above and a row per rater below on one
 * horizontal scale, so a threshold can be read against the density straight above it. That scale
 * is chosen from the thresholds before anything is drawn. Titles, rater names and level names come
 * from the user's data and are escaped where they enter the markup by hand.
 */
#include "report/trait_plot.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/number_text.h"
#include "model/category_curves.h"
#include "model/model_terms.h"
#include "report/agreement_tables.h"
#include "report/plot.h"
#include "report/svg.h"

namespace vornfit {
namespace {

constexpr double kLeft = 80, kRight = 970, kDensityTop = 20, kDensityBottom = 180, kRow = 26;

std::string trait_figure(const FittedTrait& m) {
  const RatingModel& d = m.design;
  const ModelPoint x = unpack(d, m.parm);
  // The axis is symmetric about 0 and reaches at least 3.5, wide enough for nearly all of the
  // normal density. A farther threshold widens it to the next whole number and a half: one at -4.2
  // gives ceil(4.2) + 0.5 = 5.5, so its circle stays clear of the edge.
  double reach = 3.5;
  for (int i = 1; i <= d.NITEM; ++i)
    for (int j = 2; j <= d.NCAT; ++j) reach = std::max(reach, std::ceil(std::fabs(threshold_position(d, x, i, j))) + 0.5);
  const Scale t{-reach, reach, kLeft, kRight};
  // Pixels count downwards, so density 0 maps to the larger value, 180, and 0.45 to 20. The
  // standard normal's peak, about 0.399, fits below the top.
  const Scale y{0, 0.45, kDensityBottom, kDensityTop};
  const double bottom = kDensityBottom + 20 + kRow * d.NITEM;
  std::string s = svg_open("trait", static_cast<int>(kRight + 30), static_cast<int>(bottom + 50),
                           "the trait's density and every rater's thresholds");
  std::vector<std::pair<double, double>> density;
  // 200 equal steps give 201 points with both ends included: k = 0 is -reach, k = 100 is 0 and k =
  // 200 is reach.
  for (int k = 0; k <= 200; ++k) {
    const double v = -reach + 2 * reach * k / 200.0;
    density.emplace_back(t(v), y(std::exp(-v * v / 2) / std::sqrt(2 * std::numbers::pi)));
  }
  s += polyline(density, "stroke=\"" + std::string(colour(0)) + "\" class=\"curve\"");
  s += left_axis(y, t.r0, "density");
  for (int i = 1; i <= d.NITEM; ++i) {
    // The rows begin 20 pixels under the density's base, so rater 1 lies at 180 + 20 + 13 = 213.
    const double row = kDensityBottom + 20 + kRow * (i - 0.5);
    s += text(t.r0 - 8, row + 4, m.labels.raters[static_cast<size_t>(i - 1)], "class=\"label\" text-anchor=\"end\"");
    s += line(t.r0, row, t.r1, row, "class=\"rater-row\"");
    for (int j = 2; j <= d.NCAT; ++j) {
      // The same position as in the search for reach above; the two must agree, or a circle could
      // fall outside the axis.
      const double at = threshold_position(d, x, i, j);
      const std::string& level = m.labels.levels[static_cast<size_t>(j - 1)];
      s += "<g class=\"cut\">" + circle(t(at), row, 5, "class=\"threshold-mark\"") + "<title>" +
           escaped(m.labels.raters[static_cast<size_t>(i - 1)] + ": threshold to " + level + " at " + number(at)) +
           "</title></g>\n";
      s += text(t(at), row - 8, level, "class=\"tick\" text-anchor=\"middle\"");
    }
  }
  return s + bottom_axis(t, bottom + 4, "latent trait (standard normal)") + svg_close();
}

std::string fit_lines(const FittedTrait& m) {
  const RatingModel& d = m.design;
  return "<p>Latent trait, " + escaped(rater_model_words(d)) + ", integrated over " + std::to_string(d.NCLASS) +
         " nodes; " + number(d.N) + " cases in " + std::to_string(d.patterns.size()) + " patterns.</p>\n" +
         criteria_words(m.fit, m.converged);
}

// Built once at start-up. The shared rules it takes in are constexpr, so they are ready by then
// whatever the order of initialization. The pieces are joined as they are, so each must end its
// last rule with a newline.
const std::string kStyle = page_style("1em 2em", {R"(.rater-row { stroke: #ddd; }
.threshold-mark { fill: #d95f02; }
figure { margin: 1.5em 0; }
)", kAxisRule, kTickRule, R"(.label { font-size: 12px; fill: #222; }
.threshold { stroke: #999; stroke-dasharray: 4 3; }
.curve { stroke-width: 2; fill: none; }
.flags { color: #b00; }
td, th { padding: 0 1em; text-align: right; }
)"});

}  // namespace

std::string trait_plot_html(const FittedTrait& m) {
  const std::string& title = m.control.title;
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + escaped(title) +
         "</title>\n" + kStyle + "</head>\n<body>\n<h1>" + escaped(title) + "</h1>\n" + fit_lines(m) +
         "<figure>\n" + trait_figure(m) +
         "<figcaption>The trait's standard normal density, and below it each rater's thresholds (with its bias): "
         "where its impression of a case, the trait plus the rater's error, passes into the category labelled. "
         "Thresholds to the right mark a strict rater, to the left a lenient one.</figcaption>\n</figure>\n" +
         raters_sections(m.fit.accuracy, m.agreement, m.labels.raters,
                         "Reliability of the EAP score (the variance of the posterior mean of the trait over the "
                         "trait's) against the number of raters who rate a case: the best raters of the panel, the "
                         "average over sets of that many, and the chosen list (--panel) in its order.") +
         "</body>\n</html>\n";
}

}  // namespace vornfit
