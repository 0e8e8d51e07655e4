/*
 * Builds the figure as one string in drawing order: the class lines first, so that the raters'
 * circles and labels are painted over them, then a row per rater, and last the axis. Horizontal
 * places come from the caller's scale, vertical ones from the row height.
 */
#include "report/threshold_map.h"

namespace vornfit {

constexpr double kRow = 26, kTop = 20;

std::string threshold_map(const FittedDirectory& m, const Scale& x) {
  const RatingModel& d = m.model;
  const double bottom = kTop + kRow * d.NITEM;
  std::string s = svg_open("thresholds", static_cast<int>(x.r1 + 30), static_cast<int>(bottom + 50),
                           "thresholds of every rater on the latent continuum");
  for (int c = 1; c <= d.NCLASS; ++c)
    s += line(x(m.location(c)), kTop - 8, x(m.location(c)), bottom, "class=\"location\"");
  for (int i = 1; i <= d.NITEM; ++i) {
    // Half a row centres the line in its band: rater 1 lies at 20 + 26 * 0.5 = 33, rater 2 at 59.
    const double y = kTop + kRow * (i - 0.5);
    const std::string& name = m.labels.raters[static_cast<size_t>(i - 1)];
    s += text(x.r0 - 8, y + 4, name, "class=\"label\" text-anchor=\"end\"");
    s += line(x.r0, y, x.r1, y, "class=\"rater-row\"");
    // The lowest category is entered over no threshold, so j starts at 2 and a rater has NCAT - 1
    // circles.
    for (int j = 2; j <= d.NCAT; ++j) {
      const double t = m.threshold(i, j);
      s += "<g class=\"cut\">" + circle(x(t), y, 5, "class=\"threshold-mark\"") +
           "<title>" + escaped(name + ": threshold to " + m.labels.levels[static_cast<size_t>(j - 1)] + " at " + number(t)) +
           "</title></g>\n";
      s += text(x(t), y - 8, m.labels.levels[static_cast<size_t>(j - 1)], "class=\"tick\" text-anchor=\"middle\"");
    }
  }
  return s + bottom_axis(x, bottom + 4, kContinuum) + svg_close();
}

}  // namespace vornfit
