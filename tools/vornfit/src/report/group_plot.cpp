/*
 * Writes the HTML page for a fit over several groups: lines on the fit, an SVG chart of the class
 * probabilities, the same figures as a table, and the sections on the raters. group_plot_html
 * joins the strings the helpers return, and each helper reads the fit without changing it. Group g
 * has the colour numbered g in both the bars and the legend, which is what ties a bar to its
 * group's name.
 */
#include "report/group_plot.h"

#include <algorithm>
#include <cmath>

#include "base/number_text.h"
#include "report/agreement_tables.h"
#include "report/svg.h"

namespace vornfit {
namespace {

// kBar is the step from one group's bar to the next, the bar itself being drawn 2 narrower, and
// kGap is the space between classes. kRight leaves room for the legend beside the plot.
constexpr double kLeft = 70, kTop = 20, kHeight = 260, kRight = 130, kBar = 24, kGap = 32;
// The half width of a 95% interval in standard errors.
constexpr double kInterval = 1.959963984540054;

// The interval and flags rules are matched by class names written out in probability_figure and
// fit_lines, so a rename must be made in both places.
const std::string kStyle = page_style("1em 2em", {kAxisRule, kTickRule, ".bar { stroke: none; }\n",
                                                  ".interval { stroke: #222; }\n", ".flags { color: #b00; }\n",
                                                  "td, th { padding: 0 1em; text-align: right; }\n"});

// The class probabilities of every group, the groups' bars side by side
// within each class, with the 95% interval where there is a standard error.
std::string probability_figure(const GroupFit& f) {
  // The number of classes is taken from the first group, so there must be at least one group, and
  // each must have that many classes.
  const size_t G = f.levels.size(), C = f.prob.front().size();
  // Each class takes one step per group and one gap: 3 classes of 2 groups need 3 * (2 * 24 + 32)
  // = 240.
  const double width = static_cast<double>(C) * (static_cast<double>(G) * kBar + kGap);
  // SVG counts y downwards, so probability 0 maps to the lower edge at 280 and 1 to the upper edge
  // at 20; 0.25 lies at 215.
  const Scale y{0, 1, kTop + kHeight, kTop};
  std::string s = svg_open("groups", static_cast<int>(kLeft + width + kRight), static_cast<int>(kTop + kHeight + 50),
                           "class probabilities of each group");
  s += left_axis(y, kLeft, "class probability") + line(kLeft, kTop + kHeight, kLeft + width, kTop + kHeight, "class=\"axis\"");
  for (size_t c = 0; c < C; ++c) {
    // Half a gap stands before the first class and half after the last. With 2 groups the first
    // class starts at 70 + 16 = 86 and the second at 166.
    const double x0 = kLeft + kGap / 2 + static_cast<double>(c) * (static_cast<double>(G) * kBar + kGap);
    for (size_t g = 0; g < G; ++g) {
      const double x = x0 + static_cast<double>(g) * kBar, p = f.prob[g][c], se = f.prob_se[g][c];
      // A rectangle is placed by its top edge, so it starts at y(p) and reaches down to y(0).
      // Browsers show the title element as a tooltip with the exact value.
      s += "<g>" + rect(x, y(p), kBar - 2, y(0) - y(p), "class=\"bar\" fill=\"" + std::string(colour(static_cast<int>(g))) + "\"") +
           "<title>" + escaped(f.levels[g] + ", class " + std::to_string(c + 1) + ": " + fixed(p, 4)) + "</title></g>\n";
      // Without a usable standard error the bar stands alone, with no interval drawn.
      if (std::isfinite(se)) {
        const double mid = x + (kBar - 2) / 2;
        // The ends are cut to the range of a probability: 0.05 with standard error 0.04 would
        // start below 0, so the line runs from 0 to about 0.128.
        s += line(mid, y(std::fmax(0.0, p - kInterval * se)), mid, y(std::fmin(1.0, p + kInterval * se)), "class=\"interval\"");
      }
    }
    s += text(x0 + static_cast<double>(G) * kBar / 2, kTop + kHeight + 18, "class " + std::to_string(c + 1),
              "class=\"tick\" text-anchor=\"middle\"");
  }
  // The legend has one line per group, 16 apart, to the right of the last class.
  for (size_t g = 0; g < G; ++g)
    s += text(kLeft + width + 10, kTop + 16 * (static_cast<double>(g) + 1), f.levels[g],
              "class=\"tick\" style=\"fill: " + std::string(colour(static_cast<int>(g))) + "\"");
  return s + svg_close();
}

// The dash is returned as an HTML entity, so the result must go into the page as it is; escaping
// it would show the code itself.
std::string dash_or(double v, int decimals) { return std::isfinite(v) ? fixed(v, decimals) : "&#8211;"; }

// Per group its cases and each class's probability with its standard
// error, and its class locations where they are the group's own.
std::string probability_table(const GroupFit& f) {
  const RatingModel& m = f.groups.front();
  std::string head = "<tr><th>group</th><th>cases</th>";
  for (int c = 1; c <= m.NCLASS; ++c) head += "<th>class " + std::to_string(c) + "</th><th>SE</th>";
  // The location columns appear in the heading and in the rows under the same condition. Both must
  // change together, or the cells no longer stand under their headings.
  if (f.freedom.locations)
    for (int c = 1; c <= m.NCLASS; ++c) head += "<th>location " + std::to_string(c) + "</th>";
  std::string rows;
  for (size_t g = 0; g < f.levels.size(); ++g) {
    rows += "<tr><td>" + escaped(f.levels[g]) + "</td><td>" + count_text(f.groups[g].N) + "</td>";
    // The cells follow the group's own probabilities while the heading follows NCLASS, so the two
    // counts must agree.
    for (size_t c = 0; c < f.prob[g].size(); ++c) rows += "<td>" + fixed(f.prob[g][c], 4) + "</td><td>" + dash_or(f.prob_se[g][c], 4) + "</td>";
    if (f.freedom.locations)
      for (int c = 1; c <= m.NCLASS; ++c) rows += "<td>" + fixed(f.parm[g][static_cast<size_t>(m.locations() + c - 1)], 4) + "</td>";
    rows += "</tr>\n";
  }
  return "<table>\n" + head + "</tr>\n" + rows + "</table>\n";
}

std::string fit_lines(const GroupFit& f) {
  const std::string own = freed_blocks_words(f.freedom);
  // The escaping covers the whole first part, where the group column's name enters; the figures
  // after it are plain numbers.
  std::string s = "<p>" + escaped(counted(static_cast<long>(f.levels.size()), "group", "groups") + " by " + f.column +
                                  "; each group's own: class probabilities" + (own.empty() ? "" : ", " + own)) +
                  ". LL " + fixed(f.best().estimate.LL, 2) + ", " + std::to_string(f.ic.parameters) + " parameters, df " +
                  count_text(f.ic.df) + ", BIC " + fixed(f.ic.BIC, 2) + ".</p>\n";
  // At most one of these two flags is shown, and a degenerate fit takes precedence over an
  // estimate at the edge. The line on standard errors below is independent and can follow either.
  if (f.degenerate) s += "<p class=\"flags\">&#9888; Flagged: the model all but rules out an observed pattern of some group.</p>\n";
  else if (f.at_edge) s += "<p class=\"flags\">&#9888; Flagged: an estimate at the edge of the parameter space.</p>\n";
  if (!f.no_errors.empty()) s += "<p class=\"flags\">No standard errors: " + escaped(f.no_errors) + ".</p>\n";
  return s;
}

}  // namespace

// The title is plain text from the control file, so it is escaped in the head and again in the
// heading.
std::string group_plot_html(const GroupDirectory& d) {
  const std::string& title = d.control.title;
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + escaped(title) +
         "</title>\n" + kStyle + "</head>\n<body>\n<h1>" + escaped(title) + "</h1>\n" + fit_lines(d.fit) +
         "<figure>\n" + probability_figure(d.fit) +
         "<figcaption>Each group's class probabilities, classes by rising location, with their 95% intervals (the "
         "estimate and 1.96 standard errors, cut at 0 and 1).</figcaption>\n</figure>\n" + probability_table(d.fit) +
         raters_sections(d.fit.accuracy, d.agreement, d.labels.raters,
                         "Expected accuracy of classifying a case (the probability that its most probable class given "
                         "its ratings, by its own group's model, is its class), the mean over the cases, against the "
                         "number of raters who rate it: the best raters of the panel, the average over sets of that "
                         "many, and the chosen list (--panel) in its order.") +
         "</body>\n</html>\n";
}

}  // namespace vornfit
