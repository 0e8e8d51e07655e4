// The pieces of vornfit's two HTML pages, the plot page (plot.h) and
// compare's (compare_plot.h): their colours and the style rules both use,
// and for their SVG figures scales from data to pixels, axes with ticks, and
// elements with their text escaped.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vornfit {

// The k-th colour of the nine that tell categories, classes and models
// apart, repeating after the ninth.
const char* colour(int k);

// A page's <style> element: the body's font and colour with `body_margin`,
// figures no wider than the window, then `rules` as they are, one rule a
// line. Each page lists the rules of its own figures; those of the axes
// (bottom_axis, left_axis) are here, for both.
std::string page_style(std::string_view body_margin, std::initializer_list<std::string_view> rules);
inline constexpr std::string_view kAxisRule = ".axis { stroke: #444; }\n";
inline constexpr std::string_view kTickRule = ".tick { font-size: 11px; fill: #333; }\n";

// Maps [d0, d1] of the data to [r0, r1] pixels, linearly or by logarithm.
struct Scale {
  double d0, d1, r0, r1;
  bool log = false;
  double operator()(double v) const;
  // About n round values within [d0, d1] (powers of ten on a log scale).
  std::vector<double> ticks(int n) const;
};

std::string escaped(const std::string& text);
std::string number(double v);  // for coordinates
// A tick's label: as many decimals as the ticks' step needs, never an
// exponent, digits grouped by thousands (44,000).
std::string tick_label(double v, double step);

std::string svg_open(const std::string& id, int width, int height, const std::string& label);
std::string svg_close();
std::string line(double x1, double y1, double x2, double y2, const std::string& style);
std::string circle(double cx, double cy, double r, const std::string& style);
std::string rect(double x, double y, double width, double height, const std::string& style);
std::string text(double x, double y, const std::string& content, const std::string& style);
std::string polyline(const std::vector<std::pair<double, double>>& points, const std::string& style);
std::string polygon(const std::vector<std::pair<double, double>>& points, const std::string& style);

// An axis along the bottom (at pixel y) or the left (at pixel x) of a plot
// area, with about `ticks` ticks (Scale::ticks), their labels and a title.
std::string bottom_axis(const Scale& x, double y, const std::string& title, int ticks = 6);
std::string left_axis(const Scale& y, double x, const std::string& title);

}  // namespace vornfit
