/*
 * Draws one row per rater as SVG text, with the thresholds as circles over vertical lines at the
 * class locations. The Scale turns latent positions into x coordinates for lines, marks and axis
 * alike, which keeps them aligned.
 */
#include "threshold_map.h"

#include "category_curves.h"

namespace vornfit {

constexpr double kRow = 26, kTop = 20;

std::string threshold_map(const FittedModel& m, const Scale& x) {
  const vorn::RunState& st = *m.canonical;
  const double bottom = kTop + kRow * st.NITEM;
  std::string s = svg_open("thresholds", static_cast<int>(x.r1 + 30), static_cast<int>(bottom + 50),
                           "thresholds of every rater on the latent continuum");
  for (int c = 1; c <= st.NCLASS; ++c)
    s += line(x(st.CLOC[c]), kTop - 8, x(st.CLOC[c]), bottom, "class=\"location\"");
  for (int i = 1; i <= st.NITEM; ++i) {
    // The half centres the line in its row: rater 1 lies at 20 + 26 * 0.5 = 33, rater 2 at 59.
    const double y = kTop + kRow * (i - 0.5);
    const std::string& name = m.labels.raters[static_cast<size_t>(i - 1)];
    s += text(x.r0 - 8, y + 4, name, "class=\"label\" text-anchor=\"end\"");
    s += line(x.r0, y, x.r1, y, "class=\"rater-row\"");
    // Threshold j leads into category j, so category 1 has none and NCAT categories give NCAT - 1
    // marks.
    for (int j = 2; j <= st.NCAT; ++j) {
      const double t = threshold_position(st, i, j);
      s += "<g class=\"cut\">" + circle(x(t), y, 5, "class=\"threshold-mark\"") +
           "<title>" + escaped(name + ": threshold to " + m.labels.levels[static_cast<size_t>(j - 1)] + " at " + number(t)) +
           "</title></g>\n";
      s += text(x(t), y - 8, m.labels.levels[static_cast<size_t>(j - 1)], "class=\"tick\" text-anchor=\"middle\"");
    }
  }
  return s + bottom_axis(x, bottom + 4, kContinuum) + svg_close();
}

}  // namespace vornfit
