#include "report/compare_plot.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "base/number_text.h"
#include "report/svg.h"

namespace vornfit {
namespace {

constexpr int kWidth = 760, kHeight = 420;

// The models of the grid without their number of classes, each with its
// rows by rising classes; ordered by name.
std::map<std::string, std::vector<const ComparedModel*>> lines_of(const std::vector<ComparedModel>& rows) {
  std::map<std::string, std::vector<const ComparedModel*>> lines;
  for (const ComparedModel& r : rows)
    if (std::isfinite(r.fit.ic.BIC)) lines[model_name(r.model)].push_back(&r);
  for (auto& [name, points] : lines)
    std::sort(points.begin(), points.end(),
              [](const ComparedModel* a, const ComparedModel* b) { return a->model.classes < b->model.classes; });
  return lines;
}

std::string bic_figure(const std::vector<ComparedModel>& rows) {
  const auto lines = lines_of(rows);
  double lo = HUGE_VAL, hi = -HUGE_VAL;
  int fewest = 9, most = 1;
  for (const auto& [name, points] : lines)
    for (const ComparedModel* r : points) {
      lo = std::min(lo, r->fit.ic.BIC), hi = std::max(hi, r->fit.ic.BIC);
      fewest = std::min(fewest, r->model.classes), most = std::max(most, r->model.classes);
    }
  if (lines.empty()) return "<p>No model of the grid has a finite BIC.</p>\n";
  const double pad = std::max(1.0, (hi - lo) * 0.08);
  const Scale x{fewest - 0.5, most + 0.5, 80, kWidth - 200.0};
  const Scale y{lo - pad, hi + pad, kHeight - 50.0, 20};
  std::string s = svg_open("bic", kWidth, kHeight, "BIC against the number of classes for each model");
  size_t k = 0;
  for (const auto& [name, points] : lines) {
    const std::string colour = vornfit::colour(static_cast<int>(k));
    std::vector<std::pair<double, double>> xy;
    for (const ComparedModel* r : points) xy.emplace_back(x(r->model.classes), y(r->fit.ic.BIC));
    s += polyline(xy, "stroke=\"" + colour + "\" class=\"curve\"");
    for (const ComparedModel* r : points) {
      const double cx = x(r->model.classes), cy = y(r->fit.ic.BIC);
      const bool flagged = !r->fit.check.proper();
      s += "<g>" + circle(cx, cy, 4.5, "fill=\"" + std::string(flagged ? "white" : colour) + "\" stroke=\"" + colour +
                                           "\" class=\"model\"") +
           "<title>" + escaped(name + ", " + std::to_string(r->model.classes) + " classes: BIC " + fixed(r->fit.ic.BIC, 2) +
                               (flagged ? ", flagged: " + flag_text(r->fit.check.flags) : "") +
                               (r->blrt_p ? ", BLRT p " + fixed(*r->blrt_p, 3) : "")) +
           "</title></g>\n";
      // Each line's labels a row above the last line's, so that close lines keep them apart.
      if (r->blrt_p) s += text(cx + 7, cy - 7 - 12.0 * static_cast<double>(k), "p=" + fixed(*r->blrt_p, 3), "class=\"tick\"");
    }
    const double ly = 30 + 18.0 * static_cast<double>(k);
    s += line(kWidth - 180, ly, kWidth - 160, ly, "stroke=\"" + colour + "\" class=\"curve\"");
    s += text(kWidth - 154, ly + 4, name, "class=\"tick\"");
    ++k;
  }
  return s + bottom_axis(x, kHeight - 50, "classes") + left_axis(y, x.r0, "BIC") + svg_close();
}

const std::string kStyle = page_style("2em", {kAxisRule, kTickRule, ".curve { stroke-width: 2; fill: none; }\n"});

}  // namespace

std::string comparison_page(const std::vector<ComparedModel>& rows, const std::string& source) {
  const std::string title = "Models of " + source;
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + escaped(title) +
         "</title>\n" + kStyle + "</head>\n<body>\n<h1>" + escaped(title) + "</h1>\n<figure>\n" + bic_figure(rows) +
         "<figcaption>BIC of the best fit of each model against its number of classes (lower is better); an open "
         "circle is a flagged fit, and p is the bootstrap likelihood-ratio test of one class fewer against it."
         "</figcaption>\n</figure>\n</body>\n</html>\n";
}

}  // namespace vornfit
