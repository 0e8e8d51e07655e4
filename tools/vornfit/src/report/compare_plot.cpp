#include "report/compare_plot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>

#include "base/number_text.h"
#include "report/svg.h"

namespace vornfit {
namespace {

constexpr int kWidth = 840, kHeight = 400;
// The plot area of each figure; the legend is to its right.
constexpr double kLeft = 80, kRight = kWidth - 250.0, kTop = 20, kBottom = kHeight - 50.0;
constexpr double kPoint = 4.5;
// A p-value label's box: 11px text in whatever sans-serif font the browser
// takes, each character as wide as a wide font's digit.
constexpr double kLabelHeight = 14, kCharWidth = 7.2, kLabelGap = 7;
// A difference in BIC above 10 is very strong evidence against the model
// (Kass and Raftery, 1995).
constexpr double kVeryStrong = 10;

// The models of the grid without their number of classes, each with its
// rows by rising classes; ordered by name.
using Lines = std::map<std::string, std::vector<const ComparedModel*>>;

Lines lines_of(const std::vector<ComparedModel>& rows) {
  Lines lines;
  for (const ComparedModel& r : rows)
    if (std::isfinite(r.fit.ic.BIC) && !r.model.trait) lines[model_name(r.model)].push_back(&r);
  for (auto& [name, points] : lines)
    std::sort(points.begin(), points.end(),
              [](const ComparedModel* a, const ComparedModel* b) { return a->model.classes < b->model.classes; });
  return lines;
}

// The trait models with a finite BIC, in the rows' order.
using Traits = std::vector<const ComparedModel*>;
Traits traits_of(const std::vector<ComparedModel>& rows) {
  Traits traits;
  for (const ComparedModel& r : rows)
    if (std::isfinite(r.fit.ic.BIC) && r.model.trait) traits.push_back(&r);
  return traits;
}
// A trait model's line across the classes: long dashes, apart from the
// reference's short ones.
const std::string kTraitDash = "stroke-dasharray=\"10 4\"";

struct Box {
  double x0, y0, x1, y1;
  bool meets(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  bool within(const Box& o) const { return x0 >= o.x0 && x1 <= o.x1 && y0 >= o.y0 && y1 <= o.y1; }
};

std::string p_label(const ComparedModel& r) {
  const std::string p = bootstrap_p_text(*r.blrt_p, r.blrt_replicates);
  return p.rfind("<= ", 0) == 0 ? "p \u2264 " + p.substr(3) : "p = " + p;
}

double label_width(const std::string& text) {
  // Characters, not the bytes of their UTF-8.
  const auto n = std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; });
  return kCharWidth * static_cast<double>(n);
}

// A label wanted beside the point (x, y), in its line's colour.
struct Label {
  double x, y;
  std::string text, colour;
  Box box{};
  bool moved = false;  // away from beside its point: a leader line ties them
};

using Segment = std::array<double, 4>;  // x0, y0, x1, y1

// Whether the segment passes through the box: within the box's x span, the
// y span of the segment meets the box's.
bool crosses(const Segment& g, const Box& b) {
  const auto [x0, y0, x1, y1] = g;
  const double lo = std::max(std::min(x0, x1), b.x0), hi = std::min(std::max(x0, x1), b.x1);
  if (lo > hi) return false;
  double ya = y0, yb = y1;  // a vertical segment's whole span
  if (x1 != x0) {
    ya = y0 + (y1 - y0) * (lo - x0) / (x1 - x0);
    yb = y0 + (y1 - y0) * (hi - x0) / (x1 - x0);
  }
  return std::min(ya, yb) < b.y1 && std::max(ya, yb) > b.y0;
}

// Each label at the first free place near its point, tried outward from
// beside it (right, then left) a label's height further up, then down, at
// each step. Free is within the plot area, clear of every point, of every
// label placed before it and, where some place is, of the lines too. Where
// nothing is free it stays beside its point.
void place_labels(std::vector<Label>& labels, const std::vector<Box>& points, const std::vector<Segment>& lines,
                  const Box& area) {
  std::vector<Box> placed;
  const int steps = static_cast<int>((area.y1 - area.y0) / kLabelHeight);
  for (Label& l : labels) {
    const double w = label_width(l.text);
    const auto at = [&](int step, bool right) {
      const double x0 = right ? l.x + kLabelGap : l.x - kLabelGap - w;
      const double y0 = l.y - kLabelHeight / 2 + step * kLabelHeight;
      return Box{x0, y0, x0 + w, y0 + kLabelHeight};
    };
    const auto meets = [](const auto& things, const auto& hit) {
      return std::any_of(things.begin(), things.end(), hit);
    };
    const auto free = [&](const Box& b, bool of_lines) {
      return b.within(area) && !meets(points, [&](const Box& p) { return b.meets(p); }) &&
             !meets(placed, [&](const Box& p) { return b.meets(p); }) &&
             !(of_lines && meets(lines, [&](const Segment& g) { return crosses(g, b); }));
    };
    l.box = at(0, true);
    bool found = false;
    for (bool of_lines : {true, false})
      for (int k = 0; k <= steps && !found; ++k)
        for (int step : {-k, k})
          for (bool right : {true, false})
            if (!found && free(at(step, right), of_lines)) {
              l.box = at(step, right);
              l.moved = step != 0;
              found = true;
            }
    placed.push_back(l.box);
  }
}

// The text starts (or, left of its point, ends) at the box's side nearest
// the point, as wide a box as any font's text needs.
std::string drawn_label(const Label& l) {
  const bool right = l.box.x0 > l.x;
  const double near = right ? l.box.x0 : l.box.x1;
  std::string s;
  if (l.moved)
    s += line(l.x + (right ? kPoint : -kPoint), l.y, near, (l.box.y0 + l.box.y1) / 2,
              "stroke=\"" + l.colour + "\" class=\"leader\"");
  return s + text(near, l.box.y1 - 3.5, l.text,
                  "fill=\"" + l.colour + "\" class=\"p-label\"" + (right ? "" : " text-anchor=\"end\""));
}

std::string point_title(const std::string& name, const ComparedModel& r) {
  const bool flagged = !r.fit.check.proper();
  return "<title>" +
         escaped(name + ", " + counted(r.model.classes, "class", "classes") + ": BIC " + fixed(r.fit.ic.BIC, 2) +
                 (flagged ? ", flagged: " + flag_text(r.fit.check.flags) : "") +
                 (r.blrt_p ? ", BLRT " + p_label(r) : "")) +
         "</title>";
}

std::string legend(const Lines& lines, const Traits& traits) {
  std::string s;
  size_t k = 0;
  const auto entry = [&](const std::string& name, const std::string& dash) {
    const double y = kTop + 10 + 18.0 * static_cast<double>(k);
    const std::string c = colour(static_cast<int>(k));
    s += line(kRight + 20, y, kRight + 40, y, "stroke=\"" + c + "\" class=\"curve\"" + dash);
    s += text(kRight + 46, y + 4, name, "class=\"tick\"");
    ++k;
  };
  for (const auto& [name, points] : lines) entry(name, "");
  for (const ComparedModel* r : traits) entry(model_name(r->model) + " trait", " " + kTraitDash);
  return s;
}

// One figure of the lines: each model's BIC less `offset` on the scale `y`.
// A point above the plot area is a triangle at its top; a labelled figure
// has the p-value of every tested point, and the line of a difference of
// kVeryStrong where its scale has it.
struct Figure {
  std::string id, label, axis;
  Scale y;
  double offset;
  bool labelled;
  bool has_reference() const { return labelled && y.d0 < kVeryStrong && kVeryStrong < y.d1; }
};

std::string lines_figure(const Lines& lines, const Traits& traits, const Scale& x, const Figure& f) {
  const Box area{kLeft, kTop, kRight, kBottom};
  const Scale& y = f.y;
  std::string s = svg_open(f.id, kWidth, kHeight, f.label);
  s += "<defs><clipPath id=\"" + f.id + "-area\">" +
       rect(area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0, "") + "</clipPath></defs>\n";
  if (f.has_reference()) s += line(area.x0, y(kVeryStrong), area.x1, y(kVeryStrong), "class=\"reference\"");
  std::vector<Box> point_boxes;
  std::vector<Segment> segments;
  std::vector<Label> labels;
  size_t k = 0;
  for (const auto& [name, points] : lines) {
    const std::string c = colour(static_cast<int>(k++));
    std::vector<std::pair<double, double>> xy;
    for (const ComparedModel* r : points) xy.emplace_back(x(r->model.classes), y(r->fit.ic.BIC - f.offset));
    for (size_t j = 1; j < xy.size(); ++j)
      segments.push_back({xy[j - 1].first, xy[j - 1].second, xy[j].first, xy[j].second});
    s += "<g clip-path=\"url(#" + f.id + "-area)\">" + polyline(xy, "stroke=\"" + c + "\" class=\"curve\"") + "</g>\n";
    for (const ComparedModel* r : points) {
      const double cx = x(r->model.classes), cy = y(r->fit.ic.BIC - f.offset);
      if (cy < area.y0) {
        const std::vector<std::pair<double, double>> up{{cx - 5, kTop + 2}, {cx + 5, kTop + 2}, {cx, kTop - 7}};
        s += "<g>" + polygon(up, "fill=\"" + c + "\" class=\"beyond\"") + point_title(name, *r) + "</g>\n";
        continue;
      }
      const bool flagged = !r->fit.check.proper();
      s += "<g>" + circle(cx, cy, kPoint, "fill=\"" + (flagged ? std::string("white") : c) + "\" stroke=\"" + c +
                                            "\" class=\"model\"") +
           point_title(name, *r) + "</g>\n";
      point_boxes.push_back({cx - kPoint - 1, cy - kPoint - 1, cx + kPoint + 1, cy + kPoint + 1});
      if (f.labelled && r->blrt_p) labels.push_back({cx, cy, p_label(*r), c});
    }
  }
  for (const ComparedModel* r : traits) {
    const std::string c = colour(static_cast<int>(k++));
    const double cy = y(r->fit.ic.BIC - f.offset);
    s += "<g clip-path=\"url(#" + f.id + "-area)\">" +
         line(area.x0, cy, area.x1, cy, "stroke=\"" + c + "\" class=\"curve\" " + kTraitDash) + "<title>" +
         escaped(model_name(r->model) + " trait: BIC " + fixed(r->fit.ic.BIC, 2) +
                 (r->fit.check.proper() ? "" : ", flagged: " + flag_text(r->fit.check.flags))) +
         "</title></g>\n";
    segments.push_back({area.x0, cy, area.x1, cy});
  }
  std::sort(labels.begin(), labels.end(),
            [](const Label& a, const Label& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  place_labels(labels, point_boxes, segments, area);
  for (const Label& l : labels) s += drawn_label(l);
  // A tick at each number of classes, or at round ones of many.
  const int ticks = std::min(10, static_cast<int>(std::lround(x.d1 - x.d0)));
  return s + legend(lines, traits) + bottom_axis(x, kBottom, "classes", ticks) + left_axis(y, kLeft, f.axis) + svg_close();
}

// The span of the differences from the lowest BIC: up to the largest of a
// model with more than the grid's fewest classes, whose own differences are
// the ones that matter, where there is one.
double differences_span(const Lines& lines, const Traits& traits, double lowest, int fewest) {
  double all = 0, beyond_fewest = 0;
  for (const ComparedModel* r : traits) beyond_fewest = std::max(beyond_fewest, r->fit.ic.BIC - lowest);
  for (const auto& [name, points] : lines)
    for (const ComparedModel* r : points) {
      all = std::max(all, r->fit.ic.BIC - lowest);
      if (r->model.classes > fewest) beyond_fewest = std::max(beyond_fewest, r->fit.ic.BIC - lowest);
    }
  return beyond_fewest > 0 ? beyond_fewest : std::max(all, 1.0);
}

std::string bic_figures(const std::vector<ComparedModel>& rows) {
  const Lines lines = lines_of(rows);
  const Traits traits = traits_of(rows);
  if (lines.empty() && traits.empty()) return "<p>No model of the grid has a finite BIC.</p>\n";
  double lo = HUGE_VAL, hi = -HUGE_VAL;
  int fewest = std::numeric_limits<int>::max(), most = 1;
  for (const auto& [name, points] : lines)
    for (const ComparedModel* r : points) {
      lo = std::min(lo, r->fit.ic.BIC), hi = std::max(hi, r->fit.ic.BIC);
      fewest = std::min(fewest, r->model.classes), most = std::max(most, r->model.classes);
    }
  for (const ComparedModel* r : traits) lo = std::min(lo, r->fit.ic.BIC), hi = std::max(hi, r->fit.ic.BIC);
  if (lines.empty()) fewest = most = 1;  // traits alone: an axis of one class
  const Scale x{fewest - 0.5, most + 0.5, kLeft, kRight};
  const double pad = std::max(1.0, (hi - lo) * 0.08);
  const double span = differences_span(lines, traits, lo, fewest);
  const Figure bic{"bic", "BIC against the number of classes for each model", "BIC",
                   {lo - pad, hi + pad, kBottom, kTop}, 0, false};
  const Figure differences{"bic-differences", "BIC less the lowest BIC against the number of classes",
                           "BIC \u2212 lowest BIC", {-span * 0.06, span * 1.06, kBottom, kTop}, lo, true};
  return "<figure>\n" + lines_figure(lines, traits, x, bic) +
         "<figcaption>BIC of the best fit of each model against its number of classes (lower is better); an open "
         "circle is a flagged fit." +
         std::string(traits.empty() ? "" : " A line of long dashes is the BIC of a latent trait model.") +
         "</figcaption>\n</figure>\n<figure>\n" +
         lines_figure(lines, traits, x, differences) + "<figcaption>The same as differences from the lowest BIC" +
         (hi - lo > differences.y.d1
              ? ", on a scale that the models' fewest classes would squeeze: a triangle at the top is a point beyond it"
              : "") +
         (differences.has_reference()
              ? "; the dashed line is a difference of 10, very strong evidence against a model (Kass and Raftery, 1995)"
              : "") +
         ". p is the bootstrap likelihood-ratio test of one class fewer against the point's model, in its line's "
         "colour; \u2264 marks a p-value at its floor 1 / (B + 1), where no replicate reached the data's statistic."
         "</figcaption>\n</figure>\n";
}

// The canonical locations and probabilities of a class fit's classes.
std::vector<std::pair<double, double>> class_bars(const FitAnalysis& f) {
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
  const std::vector<std::pair<double, double>> bars = classes ? class_bars(classes->fit) : std::vector<std::pair<double, double>>{};
  double reach = 3.5, top = 0.45;
  for (const auto& [at, p] : bars) reach = std::max(reach, std::fabs(at) + 0.5), top = std::max(top, p * 1.05);
  const Scale x{-reach, reach, kLeft, kRight};
  const Scale y{0, top, kBottom, kTop};
  std::string s = svg_open("continuum", kWidth, kHeight, "The trait's density and the classes' locations on one axis");
  std::vector<std::pair<double, double>> density;
  for (int k = 0; k <= 200; ++k) {
    const double t = -reach + 2 * reach * k / 200.0;
    density.emplace_back(x(t), y(std::exp(-t * t / 2) / std::sqrt(2 * std::numbers::pi)));
  }
  const std::string trait_name = model_name(trait->model) + " trait";
  s += "<g>" + polyline(density, "stroke=\"" + std::string(vornfit::colour(0)) + "\" class=\"curve\"") + "<title>" +
       escaped(trait_name + ": N(0, 1), BIC " + fixed(trait->fit.ic.BIC, 2)) + "</title></g>\n";
  s += line(kRight + 20, kTop + 10, kRight + 40, kTop + 10, "stroke=\"" + std::string(vornfit::colour(0)) + "\" class=\"curve\"");
  s += text(kRight + 46, kTop + 14, trait_name, "class=\"tick\"");
  if (classes) {
    const std::string colour = vornfit::colour(1);
    const std::string name = model_name(classes->model) + ", " + std::to_string(classes->model.classes) + " classes";
    for (const auto& [at, p] : bars)
      s += "<g>" + line(x(at), y(0), x(at), y(p), "stroke=\"" + colour + "\" stroke-width=\"6\"") + "<title>" +
           escaped(name + ": location " + fixed(at, 3) + ", probability " + fixed(p, 3)) + "</title></g>\n";
    s += line(kRight + 20, kTop + 28, kRight + 40, kTop + 28, "stroke=\"" + colour + "\" stroke-width=\"6\"");
    s += text(kRight + 46, kTop + 32, name, "class=\"tick\"");
  }
  return "<figure>\n" + s + bottom_axis(x, kBottom, "latent continuum (canonical scale)") +
         left_axis(y, x.r0, "density, probability") + svg_close() +
         "<figcaption>The best trait model's standard normal continuum and, on the same axis, the classes of the best "
         "class model with the same threshold model, measurement error and ogive, each at its location as high as its "
         "probability.</figcaption>\n</figure>\n";
}

// A white halo keeps a label readable over a line it has to cross.
const std::string kStyle = page_style(
    "2em", {kAxisRule, kTickRule, ".curve { stroke-width: 2; fill: none; }\n", ".leader { stroke-width: 1; }\n",
            ".p-label { font-size: 11px; stroke: white; stroke-width: 3px; stroke-linejoin: round; "
            "paint-order: stroke; }\n",
            ".reference { stroke: #999; stroke-dasharray: 4 3; }\n"});

}  // namespace

std::string comparison_page(const std::vector<ComparedModel>& rows, const std::string& source) {
  const std::string title = "Models of " + source;
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + escaped(title) +
         "</title>\n" + kStyle + "</head>\n<body>\n<h1>" + escaped(title) + "</h1>\n" + bic_figures(rows) +
         continuum_figure(rows) + "</body>\n</html>\n";
}

}  // namespace vornfit
