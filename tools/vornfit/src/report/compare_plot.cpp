#include "report/compare_plot.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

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
    if (std::isfinite(r.fit.ic.BIC) && !r.model.trait) lines[model_name(r.model)].push_back(&r);
  for (auto& [name, points] : lines)
    std::sort(points.begin(), points.end(),
              [](const ComparedModel* a, const ComparedModel* b) { return a->model.classes < b->model.classes; });
  return lines;
}

// The trait models with a finite BIC, in the rows' order.
std::vector<const ComparedModel*> traits_of(const std::vector<ComparedModel>& rows) {
  std::vector<const ComparedModel*> traits;
  for (const ComparedModel& r : rows)
    if (std::isfinite(r.fit.ic.BIC) && r.model.trait) traits.push_back(&r);
  return traits;
}

// Each trait model as a dashed line across the classes at its BIC.
std::string trait_lines(const std::vector<const ComparedModel*>& traits, const Scale& x, const Scale& y, size_t first) {
  std::string s;
  for (size_t k = 0; k < traits.size(); ++k) {
    const ComparedModel& r = *traits[k];
    const std::string colour = vornfit::colour(static_cast<int>(first + k));
    const std::string name = model_name(r.model) + " trait";
    const double cy = y(r.fit.ic.BIC);
    s += "<g>" + line(x.r0, cy, x.r1, cy, "stroke=\"" + colour + "\" stroke-dasharray=\"6 4\" class=\"curve\"") +
         "<title>" + escaped(name + ": BIC " + fixed(r.fit.ic.BIC, 2) +
                             (r.fit.check.proper() ? "" : ", flagged: " + flag_text(r.fit.check.flags))) +
         "</title></g>\n";
    const double ly = 30 + 18.0 * static_cast<double>(first + k);
    s += line(kWidth - 180, ly, kWidth - 160, ly, "stroke=\"" + colour + "\" stroke-dasharray=\"6 4\" class=\"curve\"");
    s += text(kWidth - 154, ly + 4, name, "class=\"tick\"");
  }
  return s;
}

std::string bic_figure(const std::vector<ComparedModel>& rows) {
  const auto lines = lines_of(rows);
  const std::vector<const ComparedModel*> traits = traits_of(rows);
  double lo = HUGE_VAL, hi = -HUGE_VAL;
  int fewest = 9, most = 1;
  for (const auto& [name, points] : lines)
    for (const ComparedModel* r : points) {
      lo = std::min(lo, r->fit.ic.BIC), hi = std::max(hi, r->fit.ic.BIC);
      fewest = std::min(fewest, r->model.classes), most = std::max(most, r->model.classes);
    }
  for (const ComparedModel* r : traits) lo = std::min(lo, r->fit.ic.BIC), hi = std::max(hi, r->fit.ic.BIC);
  if (lines.empty()) fewest = most = 1;  // traits alone: an axis of one class
  if (lines.empty() && traits.empty()) return "<p>No model of the grid has a finite BIC.</p>\n";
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
  s += trait_lines(traits, x, y, k);
  return s + bottom_axis(x, kHeight - 50, "classes") + left_axis(y, x.r0, "BIC") + svg_close();
}

// The canonical locations and probabilities of a class fit's classes.
std::vector<std::pair<double, double>> class_points(const FitAnalysis& f) {
  std::vector<double> location, probability;
  for (const ReportedEstimate& e : f.estimates) {
    if (e.quantity.block == "locations") location.push_back(e.estimate);
    if (e.quantity.block == "class_probabilities") probability.push_back(e.estimate);
  }
  std::vector<std::pair<double, double>> points;
  for (size_t c = 0; c < location.size() && c < probability.size(); ++c) points.emplace_back(location[c], probability[c]);
  return points;
}

// The continuum of the best trait model and of the best class model of the
// same raters' part, on one axis: the trait's N(0, 1) density, and each
// class as a bar at its location as high as its probability (both on the
// canonical scale, whose classes have mean 0 and SD 1).
std::string continuum_figure(const std::vector<ComparedModel>& ranked_rows) {
  const ComparedModel* trait = nullptr;
  const ComparedModel* classes = nullptr;
  for (const ComparedModel& r : ranked_rows)
    if (r.model.trait && !trait && std::isfinite(r.fit.ic.BIC)) trait = &r;
  if (!trait) return "";
  for (const ComparedModel& r : ranked_rows)
    if (!r.model.trait && !classes && r.model.classes > 1 && r.model.thresholds == trait->model.thresholds &&
        r.model.equal_error == trait->model.equal_error && r.model.logistic == trait->model.logistic)
      classes = &r;
  const std::vector<std::pair<double, double>> bars = classes ? class_points(classes->fit) : std::vector<std::pair<double, double>>{};
  double reach = 3.5, top = 0.45;
  for (const auto& [at, p] : bars) reach = std::max(reach, std::fabs(at) + 0.5), top = std::max(top, p * 1.05);
  const Scale x{-reach, reach, 80, kWidth - 200.0};
  const Scale y{0, top, kHeight - 50.0, 20};
  std::string s = svg_open("continuum", kWidth, kHeight, "The trait's density and the classes' locations on one axis");
  std::vector<std::pair<double, double>> density;
  for (int k = 0; k <= 200; ++k) {
    const double t = -reach + 2 * reach * k / 200.0;
    density.emplace_back(x(t), y(std::exp(-t * t / 2) / std::sqrt(2 * std::numbers::pi)));
  }
  const std::string trait_name = model_name(trait->model) + " trait";
  s += "<g>" + polyline(density, "stroke=\"" + std::string(vornfit::colour(0)) + "\" class=\"curve\"") + "<title>" +
       escaped(trait_name + ": N(0, 1), BIC " + fixed(trait->fit.ic.BIC, 2)) + "</title></g>\n";
  s += line(kWidth - 180, 30, kWidth - 160, 30, "stroke=\"" + std::string(vornfit::colour(0)) + "\" class=\"curve\"");
  s += text(kWidth - 154, 34, trait_name, "class=\"tick\"");
  if (classes) {
    const std::string colour = vornfit::colour(1);
    const std::string name = model_name(classes->model) + ", " + std::to_string(classes->model.classes) + " classes";
    for (const auto& [at, p] : bars)
      s += "<g>" + line(x(at), y(0), x(at), y(p), "stroke=\"" + colour + "\" stroke-width=\"6\"") + "<title>" +
           escaped(name + ": location " + fixed(at, 3) + ", probability " + fixed(p, 3)) + "</title></g>\n";
    s += line(kWidth - 180, 48, kWidth - 160, 48, "stroke=\"" + colour + "\" stroke-width=\"6\"");
    s += text(kWidth - 154, 52, name, "class=\"tick\"");
  }
  return "<figure>\n" + s + bottom_axis(x, kHeight - 50, "latent continuum (canonical scale)") +
         left_axis(y, x.r0, "density, probability") + svg_close() +
         "<figcaption>The best trait model's standard normal continuum and, on the same axis, the classes of the best "
         "class model with the same threshold model, measurement error and ogive, each at its location as high as its "
         "probability.</figcaption>\n</figure>\n";
}

const std::string kStyle = page_style("2em", {kAxisRule, kTickRule, ".curve { stroke-width: 2; fill: none; }\n"});

}  // namespace

std::string comparison_page(const std::vector<ComparedModel>& rows, const std::string& source) {
  const std::string title = "Models of " + source;
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + escaped(title) +
         "</title>\n" + kStyle + "</head>\n<body>\n<h1>" + escaped(title) + "</h1>\n<figure>\n" + bic_figure(rows) +
         "<figcaption>BIC of the best fit of each model against its number of classes (lower is better); an open "
         "circle is a flagged fit, and p is the bootstrap likelihood-ratio test of one class fewer against it." +
         std::string(traits_of(rows).empty() ? "" : " A dashed line is the BIC of a latent trait model.") +
         "</figcaption>\n</figure>\n" + continuum_figure(rows) + "</body>\n</html>\n";
}

}  // namespace vornfit
