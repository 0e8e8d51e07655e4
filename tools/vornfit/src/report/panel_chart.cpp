/*
 * Draws the panel-design figure and writes the sentence that goes with it, both from the same
 * FitAgreement. The design's measure decides the wording and the text of the target, while the
 * target's value comes from `panel_target` in both functions, so the line in the figure and the
 * rater counts in the words refer to one threshold. The figure gathers the rows into up to three
 * lines, fits the axes to them and adds a legend entry for each line it draws.
 */
#include "report/panel_chart.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/number_text.h"
#include "report/svg.h"

namespace vornfit {
namespace {

std::string target_text(const PanelDesign& d) { return d.measure == PanelMeasure::reliability ? "0.9" : "95%"; }

// One line of the figure, a marker at each k with its value in a title.
std::string series(const std::vector<std::pair<int, double>>& points, const Scale& x, const Scale& y, int k_colour,
                   const std::string& name) {
  const std::string stroke = "stroke=\"" + std::string(colour(k_colour)) + "\"";
  std::vector<std::pair<double, double>> drawn;
  std::string marks;
  // Each marker sits in a group with its title, which browsers show as a tooltip. The markers are
  // returned after the polyline, so they are painted over it.
  for (const auto& [k, a] : points) {
    drawn.emplace_back(x(k), y(a));
    marks += "<g>" + circle(x(k), y(a), 3, "fill=\"" + std::string(colour(k_colour)) + "\"") + "<title>" + name + ", " +
             std::to_string(k) + (k == 1 ? " rater: " : " raters: ") + fixed(a, 4) + "</title></g>\n";
  }
  return polyline(drawn, stroke + " class=\"curve\"") + marks;
}

}  // namespace

std::string panel_chart(const FitAgreement& a) {
  const PanelDesign& d = a.panel;
  const bool reliability = d.measure == PanelMeasure::reliability;
  const double target = panel_target(d);
  std::vector<std::pair<int, double>> best, average, chosen;
  double lo = 1;
  for (const PanelRow& r : d.rows) {
    best.emplace_back(r.k, r.best);
    average.emplace_back(r.k, r.average);
    // The chosen list may have no value at some k. Such rows add no point, and they count as 1 in
    // the minimum below, which can't lower it.
    if (r.chosen) chosen.emplace_back(r.k, *r.chosen);
    lo = std::min({lo, r.average, r.chosen.value_or(1)});
  }
  // The upper end is at least 2, so a design with a single row still has an axis of nonzero
  // length.
  const Scale x{1, std::max(2.0, static_cast<double>(d.rows.size())), 70, 560};
  // The lower end is rounded down to a tenth: a lowest value of 0.73 starts the axis at 0.7.
  const Scale y{std::floor(lo * 10) / 10, 1, 300, 40};
  const std::string measure = reliability ? "reliability of the EAP score" : "expected accuracy";
  std::string s = svg_open("panel", 600, 360,
                           (reliability ? measure : "expected accuracy of classification") + " against the number of raters");
  s += line(x.r0, y(target), x.r1, y(target), "class=\"threshold\"");
  s += text(x.r1, y(target) - 4, target_text(d), "class=\"tick\" text-anchor=\"end\"");
  const std::vector<std::pair<std::string, const std::vector<std::pair<int, double>>*>> lines{
      {"best", &best}, {"average", &average}, {"chosen", &chosen}};
  // The index sets both colour and legend place, so a line keeps its own whether or not another is
  // skipped. The legend entries start at x = 90, 200 and 310.
  for (size_t k = 0; k < lines.size(); ++k) {
    if (lines[k].second->empty()) continue;
    s += series(*lines[k].second, x, y, static_cast<int>(k), lines[k].first);
    const double lx = x.r0 + 20 + 110.0 * static_cast<double>(k);
    s += line(lx, 16, lx + 20, 16, "stroke=\"" + std::string(colour(static_cast<int>(k))) + "\" class=\"curve\"");
    s += text(lx + 24, 20, lines[k].first + " raters", "class=\"tick\"");
  }
  return s + bottom_axis(x, y.r0, "raters per case") + left_axis(y, x.r0, measure) + svg_close();
}

std::string agreement_words(const FitAgreement& a) {
  const PanelKappa& f = a.agreement.fleiss;
  const PanelDesign& d = a.panel;
  const auto value = [](double v) { return std::isfinite(v) ? fixed(v, 3) : std::string("&#8211;"); };
  const auto needed = [&](bool best) {
    // A result of zero or less is read as the target not being reached within the design's rows,
    // and the text then names the number of rows as the bound.
    const int k = raters_needed(d, panel_target(d), best);
    return k > 0 ? std::to_string(k) : "more than " + std::to_string(d.rows.size());
  };
  const std::string target =
      d.measure == PanelMeasure::reliability ? "A reliability of 0.9 of the EAP score" : "95% accuracy";
  return "<p>Fleiss' kappa " + value(f.observed) + " observed, " + value(f.implied) + " by the model (" +
         fixed(f.cases, 0) + " cases rated twice or more). " + target + " takes " + needed(true) + " raters at best, " +
         needed(false) + " on average.</p>\n";
}

}  // namespace vornfit
