/*
 * Draws stacked horizontal bars of rating probabilities, one panel per class and one bar per
 * rater, under a common colour legend. The chart function computes the probabilities once, sizes
 * the SVG from the numbers of classes and raters, and hands the same probability object to each
 * panel along with the panel's corner.
 */
#include "report/response_chart.h"

#include "base/number_text.h"
#include "model/rating_model.h"
#include "report/svg.h"

namespace vornfit {
namespace {

// A column holds the bar's 260 pixels and 110 more for the rater labels and the gap to the next
// column.
constexpr double kLeft = 70, kBar = 16, kGap = 4, kBarWidth = 260, kColumnWidth = kBarWidth + 110, kTop = 40;
constexpr int kColumns = 2;
const char* const kShades[] = {"#2166ac", "#67a9cf", "#d1e5f0", "#fddbc7", "#ef8a62",
                               "#b2182b", "#7f3b08", "#542788", "#1b7837"};

// Class c's panel: a bar per rater, its categories from left to right.
std::string class_panel(const FittedDirectory& m, const RatingProbabilities& r, int c, double x0, double y0) {
  // The probabilities come from `m.parm`, whose classes are in the engine's order, while the
  // panels follow the canonical one. This lookup joins the two; indexing by `c` directly could put
  // another class's bars under this heading.
  const int engine_class = m.fit.order[static_cast<size_t>(c - 1)];
  std::string s = text(x0 + kLeft, y0 - 8, "class " + std::to_string(c), "class=\"label\"");
  for (int i = 1; i <= m.model.NITEM; ++i) {
    const double y = y0 + (kBar + kGap) * (i - 1);
    const std::string& rater = m.labels.raters[static_cast<size_t>(i - 1)];
    s += text(x0 + kLeft - 6, y + kBar - 4, rater, "class=\"tick\" text-anchor=\"end\"");
    double x = x0 + kLeft;
    for (int j = 1; j <= m.model.NCAT; ++j) {
      // The width is held at zero or above because SVG doesn't allow a negative one. The title
      // reports the probability without this bound.
      const double p = std::max(r.p(i, engine_class, j), 0.0), w = kBarWidth * p;
      s += "<g>" + rect(x, y, w, kBar, "fill=\"" + std::string(kShades[(j - 1) % 9]) + "\" class=\"response\"") +
           "<title>" + escaped("class " + std::to_string(c) + ", rater " + rater + ", " +
                               m.labels.levels[static_cast<size_t>(j - 1)] + ": " + shortest(r.p(i, engine_class, j))) +
           "</title></g>\n";
      // Each segment starts where the last ended, so probabilities that sum to 1 fill the full 260
      // pixels.
      x += w;
    }
  }
  return s;
}

}  // namespace

std::string response_chart(const FittedDirectory& m) {
  const RatingProbabilities r(m.model, m.parm, false);
  // Rounds up, so an odd number of classes leaves the last place empty: five classes take three
  // rows.
  const int C = m.model.NCLASS, rows = (C + kColumns - 1) / kColumns;
  const double panel = (kBar + kGap) * m.model.NITEM + 30;
  std::string s = svg_open("responses", static_cast<int>(kColumnWidth * kColumns + 20),
                           static_cast<int>(kTop + panel * rows + 10), "rating probabilities of every rater in each class");
  // The legend picks shades by the same formula as the bars, repeating after nine categories.
  for (int j = 1; j <= m.model.NCAT; ++j) {
    const double x = kLeft + 90.0 * (j - 1);
    s += rect(x, 8, 14, 12, "fill=\"" + std::string(kShades[(j - 1) % 9]) + "\"");
    s += text(x + 18, 18, m.labels.levels[static_cast<size_t>(j - 1)], "class=\"tick\"");
  }
  for (int c = 1; c <= C; ++c)
    s += class_panel(m, r, c, kColumnWidth * ((c - 1) % kColumns), kTop + 12 + panel * ((c - 1) / kColumns));
  return s + svg_close();
}

}  // namespace vornfit
