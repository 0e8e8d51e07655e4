/*
 * Assembles the page of a fitted rating model: a summary of the fit, then figures, tables and
 * captions joined in reading order. Each figure function takes the same FittedDirectory, reads it
 * without changing it and returns a finished SVG string, so the figures don't depend on each
 * other's order. Two helpers are shared: `latent_range` gives the stretch of the continuum, and
 * `continuum_scale` maps it to pixels for the locations figure and the threshold map. Classes,
 * raters and categories are counted from 1 in the model's calls but from 0 in the label vectors,
 * hence the many `- 1` indices.
 */
#include "report/plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/number_text.h"
#include "model/category_curves.h"
#include "model/model_terms.h"
#include "report/agreement_tables.h"
#include "report/response_chart.h"
#include "report/svg.h"
#include "report/threshold_map.h"

namespace vornfit {
namespace {

constexpr int kWide = 1000;
constexpr double kLabelWidth = 110, kLabelRow = 15;
constexpr int kPanelWidth = 360, kPanelHeight = 220;
constexpr int kCurvePoints = 121;

// The figures show the fit on the canonical scale, classes in their
// canonical order (FittedDirectory::canonical).

// The stretch of the latent continuum that holds every class and threshold,
// but for locations on the search limit, which would squeeze the rest into a
// step; those are drawn at the edge and marked.
std::pair<double, double> latent_range(const FittedDirectory& m) {
  const RatingModel& d = m.model;
  // Starting from a real threshold, not from zero, keeps the range from being stretched to an
  // origin the fit may not be near. It reads category 2 of rater 1, so the model needs at least
  // one rater and two categories.
  double lo = m.threshold(1, 2), hi = lo;
  for (int c = 1; c <= d.NCLASS; ++c)
    if (!m.location_on_limit(c)) lo = std::min(lo, m.location(c)), hi = std::max(hi, m.location(c));
  for (int i = 1; i <= d.NITEM; ++i)
    for (int j = 2; j <= d.NCAT; ++j) {
      lo = std::min(lo, m.threshold(i, j));
      hi = std::max(hi, m.threshold(i, j));
    }
  // Widening by one before rounding outwards leaves a margin of at least one unit on each side:
  // extremes of -2.3 and 1.6 give an axis from -4 to 3.
  return {std::floor(lo - 1), std::ceil(hi + 1)};
}

// The locations figure and the threshold map both use this scale, so a given location has the same
// x in both. It runs from pixel 80 to 970.
Scale continuum_scale(const FittedDirectory& m) {
  const auto [lo, hi] = latent_range(m);
  return {lo, hi, 80, kWide - 30.0};
}

// Where a location is drawn: on the axis, or at its edge when beyond it.
double drawn_at(const Scale& x, double v) { return x(std::clamp(v, x.d0, x.d1)); }

std::string locations_figure(const FittedDirectory& m) {
  const int C = m.model.NCLASS;
  const Scale x = continuum_scale(m);
  // The axis line moves down one label row for each class after the first, which is room enough
  // even if every label needs its own row. With three classes y is 100, and the rows sit at 56, 41
  // and 26.
  const double y = 70 + kLabelRow * (C - 1);
  std::string s = svg_open("locations", kWide, static_cast<int>(y + 100), "latent class locations sized by class probability");
  s += line(x.r0, y, x.r1, y, "class=\"continuum\"");
  // Classes from left to right; a label that would run into the one before
  // it goes up a row, so that close classes keep readable labels.
  std::vector<int> by_place;
  for (int c = 1; c <= C; ++c) by_place.push_back(c);
  // The placing below looks only at the right end of the last label in each row, which works
  // because the classes come in ascending order of location.
  std::sort(by_place.begin(), by_place.end(), [&](int a, int b) { return m.location(a) < m.location(b); });
  std::vector<double> row_end;
  for (int c : by_place) {
    // The radius follows the square root of the probability, on top of a base of 4 that keeps a
    // very small class visible: 0.25 gives 22 and 1 gives 40.
    const double cx = drawn_at(x, m.location(c)), r = 4 + 36 * std::sqrt(m.probability(c));
    // `row_end` holds the right edge of the last label in each row, and the lowest row that is
    // free at this label's left edge is taken. Labels count as 110 wide: a class at 300 ends row 0
    // at 355, so one at 350, starting at 295, goes to row 1, and one at 420, starting at 365, fits
    // row 0 again.
    size_t row = 0;
    while (row < row_end.size() && row_end[row] > cx - kLabelWidth / 2) ++row;
    // The 0 only makes room for the new row; the next line overwrites it.
    if (row == row_end.size()) row_end.push_back(0);
    row_end[row] = cx + kLabelWidth / 2;
    const std::string name = "class " + std::to_string(c);
    // The tooltip gives the location as fitted, even where the circle is drawn at the axis' edge.
    const std::string exact = name + ": location " + shortest(m.location(c)) + ", probability " + shortest(m.probability(c)) +
                              (m.location_on_limit(c) ? " (on the search limit)" : "");
    s += "<g>" + circle(cx, y, r, "fill=\"" + std::string(colour(c - 1)) + "\" fill-opacity=\"0.6\" class=\"class\"") +
         "<title>" + escaped(exact) + "</title></g>\n";
    const double ly = y - 44 - kLabelRow * static_cast<double>(row);
    // The leader runs from just under the label to the top of the circle, tying a raised label to
    // its class.
    s += line(cx, ly + 3, cx, y - r, "class=\"leader\"");
    s += text(cx, ly, name + ": " + fixed(m.probability(c), 3) + (m.location_on_limit(c) ? " (limit)" : ""),
              "class=\"tick class-label\" text-anchor=\"middle\"");
  }
  return s + bottom_axis(x, y + 55, kContinuum) + svg_close();
}

// Draws in coordinates local to the panel; `curves_figure` moves the result into place with a
// translate. Every rater's panel spans the same latent range, so curves can be compared between
// panels.
std::string rater_panel(const FittedDirectory& m, int i) {
  const int NCAT = m.model.NCAT;
  const auto [lo, hi] = latent_range(m);
  const Scale x{lo, hi, 50, kPanelWidth - 10.0};
  const Scale y{0, 1, kPanelHeight - 50.0, 20};
  const std::string& name = m.labels.raters[static_cast<size_t>(i - 1)];
  std::string s = "<g class=\"panel\">\n" + text(x.r0, 14, "rater " + name, "class=\"label\"");
  std::vector<std::vector<std::pair<double, double>>> curves(static_cast<size_t>(NCAT));
  for (int k = 0; k < kCurvePoints; ++k) {
    const double theta = lo + (hi - lo) * k / (kCurvePoints - 1);
    // One call gives the probabilities of all categories at this theta, so the curves are filled
    // side by side, one point each per step.
    const std::vector<double> p = category_probabilities(m.model, m.canonical, i, theta);
    for (int j = 0; j < NCAT; ++j) curves[static_cast<size_t>(j)].emplace_back(x(theta), y(p[static_cast<size_t>(j)]));
  }
  // Thresholds are numbered by the category they lead to, so they begin at 2 and there is one
  // fewer than there are categories.
  for (int j = 2; j <= NCAT; ++j) {
    const double t = x(m.threshold(i, j));
    s += line(t, y.r0, t, y.r1, "class=\"threshold\"");
  }
  for (int j = 0; j < NCAT; ++j)
    s += polyline(curves[static_cast<size_t>(j)], "stroke=\"" + std::string(colour(j)) + "\" class=\"curve\"");
  return s + bottom_axis(x, y.r0, kContinuum) + left_axis(y, x.r0, "probability") + "</g>\n";
}

std::string curves_figure(const FittedDirectory& m) {
  const int NITEM = m.model.NITEM, NCAT = m.model.NCAT;
  // The row count is NITEM / 2 rounded up, so five raters take three rows. The 2 in it stands for
  // `columns`, and the two must change together.
  const int columns = 2, rows = (NITEM + 1) / 2;
  const int legend = 30;
  std::string s = svg_open("curves", columns * kPanelWidth + 40, rows * kPanelHeight + legend,
                           "category probability curves of each rater with thresholds marked");
  for (int j = 0; j < NCAT; ++j) {
    const double x0 = 60 + 110.0 * j;
    s += line(x0, 14, x0 + 20, 14, "stroke=\"" + std::string(colour(j)) + "\" class=\"curve\"");
    s += text(x0 + 24, 18, "category " + m.labels.levels[static_cast<size_t>(j)], "class=\"tick\"");
  }
  for (int i = 1; i <= NITEM; ++i) {
    // Panels fill row by row: rater 4 gets column 1 and row 1, which is an offset of 380 across
    // and 250 down.
    const int col = (i - 1) % columns, row = (i - 1) / columns;
    s += "<g transform=\"translate(" + std::to_string(col * kPanelWidth + 20) + "," +
         std::to_string(row * kPanelHeight + legend) + ")\">\n" + rater_panel(m, i) + "</g>\n";
  }
  return s + svg_close();
}

std::string frequencies_figure(const FittedDirectory& m) {
  const std::vector<double>& observed = m.observed;
  const std::vector<double>& expected = m.expected;
  // Observed counts are at least 1; an expected count far below that is
  // drawn at the axis' lower end.
  double lo = 1, hi = 1;
  for (size_t k = 0; k < observed.size(); ++k) {
    // A cell with no observed count has no place on a log axis, so it is left out here and in the
    // drawing loop alike.
    if (observed[k] <= 0) continue;
    // The expected count enters the lower bound at no less than 0.1, so one nearly impossible
    // pattern can't stretch the axes over many empty decades.
    lo = std::min({lo, observed[k], std::max(expected[k], 0.1)});
    hi = std::max({hi, observed[k], expected[k]});
  }
  // Both axes are rounded outwards to whole powers of ten: bounds of 0.4 and 240 become 0.1 and
  // 1000. `Scale::ticks` marks powers of ten on a log scale, so ticks fall on both ends.
  lo = std::pow(10.0, std::floor(std::log10(lo)));
  hi = std::pow(10.0, std::ceil(std::log10(hi)));
  // The axes share one domain and both span 400 pixels, so the line of equality is a true
  // diagonal.
  const Scale x{lo, hi, 90, 490, true};
  const Scale y{lo, hi, 420, 20, true};
  std::string s = svg_open("frequencies", 520, 480, "observed against expected frequencies on log scales");
  s += line(x(lo), y(lo), x(hi), y(hi), "class=\"equality\"");
  // Only the expected count needs raising to `lo`, since `lo` is no greater than any observed
  // count drawn. The title still shows the expected count unaltered.
  for (size_t k = 0; k < observed.size(); ++k)
    if (observed[k] > 0)
      s += "<g>" + circle(x(std::max(expected[k], lo)), y(observed[k]), 3.5, "class=\"cell\"") + "<title>cell " +
           std::to_string(k + 1) + ": observed " + shortest(observed[k]) + ", expected " + shortest(expected[k]) +
           "</title></g>\n";
  return s + bottom_axis(x, 420, "expected frequency") + left_axis(y, x.r0, "observed frequency") + svg_close();
}

// The residual X2/df of every pair of raters as a lower triangle of cells,
// shaded from white (0) to full red (kResidualFull or more).
std::string residuals_figure(const FittedDirectory& m) {
  constexpr double kCell = 44, kLeft = 90, kTop = 20, kResidualFull = 10;
  const int I = m.model.NITEM;
  const double side = kCell * (I - 1);
  std::string s = svg_open("residuals", static_cast<int>(kLeft + side + 20), static_cast<int>(kTop + side + 60),
                           "bivariate residuals of every pair of raters");
  for (const PairResidual& r : m.fit.residuals) {
    // The placing takes `a` as the lower-numbered rater of the pair: a = 1, b = 3 goes to the
    // first column, second row, at x = 90, y = 64.
    const double x = kLeft + kCell * (r.a - 1), y = kTop + kCell * (r.b - 2);
    // The ratio becomes the opacity of the red fill: 2.5 gives 0.25, and anything from 10 upwards
    // is capped at 1.
    const double shade = std::fmin(r.ratio() / kResidualFull, 1.0);
    s += rect(x, y, kCell - 2, kCell - 2, "class=\"residual\" fill-opacity=\"" + number(shade) + "\"");
    char value[32];
    std::snprintf(value, sizeof value, "%.1f", r.ratio());
    s += text(x + kCell / 2 - 1, y + kCell / 2 + 3, value, "class=\"tick\" text-anchor=\"middle\"");
  }
  // One pass labels both sides: below the columns are raters 1 to I - 1, and left of the rows
  // raters 2 to I.
  for (int i = 1; i < I; ++i) {
    s += text(kLeft + kCell * (i - 1) + kCell / 2, kTop + side + 16, m.labels.raters[static_cast<size_t>(i - 1)],
              "class=\"label\" text-anchor=\"middle\"");
    s += text(kLeft - 8, kTop + kCell * (i - 1) + kCell / 2 + 4, m.labels.raters[static_cast<size_t>(i)],
              "class=\"label\" text-anchor=\"end\"");
  }
  s += line(kLeft, kTop + side + 24, kLeft + side - 2, kTop + side + 24, "class=\"axis\"");
  return s + svg_close();
}

std::string quality_lines(const FittedDirectory& m) {
  const ClassificationQuality& q = m.fit.quality;
  std::string rows;
  // The average posterior of a class may not be finite, and a dash then stands in its place.
  // Classes are shown counted from 1.
  for (size_t c = 0; c < q.assigned.size(); ++c)
    rows += "<tr><td>" + std::to_string(c + 1) + "</td><td>" + number(q.assigned[c]) + "</td><td>" +
            (std::isfinite(q.average_posterior[c]) ? number(q.average_posterior[c]) : "&#8211;") + "</td></tr>\n";
  return "<h2>Classification</h2>\n<p>Entropy R2 " + number(q.entropy_R2) + "; expected proportion misclassified " +
         number(q.misclassified) +
         ".</p>\n<table class=\"quality\">\n<tr><th>class</th><th>assigned</th><th>average posterior</th></tr>\n" +
         rows + "</table>\n";
}

// How many ratings were missing, which a fit by full-information maximum
// likelihood leaves out of their cases' likelihoods without a word otherwise.
std::string missing_words(const RatingModel& d) {
  if (!d.has_missing()) return "";
  // A rating of 0 in a pattern marks a missing one. Each pattern stands for `freq` cases, so its
  // zeros are weighted by that: two zeros in a pattern shared by 3 cases count as 6 ratings. The
  // total they are set against is cases times raters.
  double missing = 0;
  for (size_t p = 0; p < d.patterns.size(); ++p)
    missing += d.freq[p] * static_cast<double>(std::count(d.patterns[p].begin(), d.patterns[p].end(), 0));
  return "; " + number(missing) + " of " + number(d.N * d.NITEM) +
         " ratings missing, each case fitted by the ratings it has (full-information maximum likelihood)";
}

std::string fit_lines(const FittedDirectory& m) {
  const RatingModel& d = m.model;
  return "<p>" + escaped(model_words(d)) + "; " + number(d.N) + " cases in " + std::to_string(m.NCELL()) +
         " cells" + missing_words(d) + ".</p>\n" + criteria_words(m.fit, m.converged);
}

// The selectors have to match the class attributes that the figure functions write, such as
// `leader` in `locations_figure` and `residual` in `residuals_figure`. A class renamed on one side
// alone loses its styling without any error.
const std::string kStyle = page_style("1em 2em", {R"(.location { stroke: #7570b3; stroke-dasharray: 3 3; }
.rater-row { stroke: #ddd; }
.threshold-mark { fill: #d95f02; }
.leader { stroke: #aaa; }
figure { margin: 1.5em 0; }
)", kAxisRule, kTickRule, R"(.label { font-size: 12px; fill: #222; }
.continuum { stroke: #888; stroke-width: 2; }
.threshold { stroke: #999; stroke-dasharray: 4 3; }
.curve { stroke-width: 2; }
.equality { stroke: #999; stroke-dasharray: 5 4; }
.cell { fill: #1f78b4; fill-opacity: 0.6; }
.flags { color: #b00; }
.residual { fill: #d7301f; stroke: #bbb; }
td, th { padding: 0 1em; text-align: right; }
)"});

}  // namespace

std::string criteria_words(const FitAnalysis& f, bool converged) {
  std::string flags;
  // The flag text is escaped, but the warning sign is an HTML entity and must stay outside the
  // call, or the page would show its code.
  if (!f.check.proper()) flags = "<p class=\"flags\">&#9888; Flagged: " + escaped(flag_text(f.check.flags)) + ".</p>\n";
  return "<p>LL " + fixed(f.check.lik.LL, 2) + ", G2 " + fixed(f.check.lik.G2, 2) + ", " +
         std::to_string(f.ic.parameters) + " parameters, df " + count_text(f.ic.df) + ", AIC " + fixed(f.ic.AIC, 2) +
         ", BIC " + fixed(f.ic.BIC, 2) + ".</p>\n" +
         (converged ? "" : "<p class=\"flags\">&#9888; Not converged: the search stopped at its evaluation limit.</p>\n") +
         flags;
}

// Plain text such as the title goes through `escaped`, while the results of the figure and section
// functions are already markup and are joined as they are. Residuals exist only between pairs of
// raters, so that section, heading included, is left out for a single rater.
std::string plot_html(const FittedDirectory& m) {
  const std::string& title = m.control.title;
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + escaped(title) +
         "</title>\n" + kStyle + "</head>\n<body>\n<h1>" + escaped(title) + "</h1>\n" + fit_lines(m) +
         "<figure>\n" + locations_figure(m) +
         "<figcaption>Class locations on the latent continuum; the area of each circle is proportional to the "
         "class probability; a class on the search limit is drawn at the axis' edge.</figcaption>\n</figure>\n"
         "<figure>\n" + threshold_map(m, continuum_scale(m)) +
         "<figcaption>Threshold map: each rater's thresholds (with its bias) on the continuum, labelled by the "
         "category they lead to; dashed lines are the class locations. Thresholds to the right mark a strict "
         "rater, to the left a lenient one.</figcaption>\n</figure>\n<figure>\n" +
         curves_figure(m) +
         "<figcaption>Category probability curves of each rater; dashed lines mark the thresholds.</figcaption>\n"
         "</figure>\n<figure>\n" + response_chart(m) +
         "<figcaption>Rating probabilities in each class: each rater's bar is split by the probability of each "
         "category for a case of the class.</figcaption>\n</figure>\n<figure>\n" +
         frequencies_figure(m) +
         "<figcaption>Observed against expected frequency of every observed pattern (log scales); the dashed "
         "line is equality.</figcaption>\n</figure>\n" +
         quality_lines(m) + (m.model.NITEM > 1 ? "<h2>Bivariate residuals</h2>\n<figure>\n" + residuals_figure(m) +
                                                   "<figcaption>Pearson X2/df of the observed against the expected "
                                                   "two-way table of every pair of raters; values well above 1 mark "
                                                   "pairs that agree more or less than the model says.</figcaption>\n"
                                                   "</figure>\n"
                                             : std::string()) +
         raters_sections(m.fit.accuracy, m.agreement, m.labels.raters,
                         "Expected accuracy of classifying a case (the probability that its most probable class given "
                         "the ratings is its own) against the number of raters who rate it: the best raters of the "
                         "panel, the average over sets of that many, and the chosen list (--panel) in its order.") +
         "</body>\n</html>\n";
}

}  // namespace vornfit
