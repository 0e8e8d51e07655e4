// The pieces of the plot page's SVG figures: scales from data to pixels,
// axes with ticks, and elements with their text escaped.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vornfit {

// Maps [d0, d1] of the data to [r0, r1] pixels, linearly or by logarithm.
struct Scale {
  double d0, d1, r0, r1;
  bool log = false;
  double operator()(double v) const;
  // About n round values within [d0, d1] (powers of ten on a log scale).
  std::vector<double> ticks(int n) const;
};

std::string escaped(const std::string& text);
std::string number(double v);  // for coordinates and tick labels

std::string svg_open(const std::string& id, int width, int height, const std::string& label);
std::string svg_close();
std::string line(double x1, double y1, double x2, double y2, const std::string& style);
std::string circle(double cx, double cy, double r, const std::string& style);
std::string rect(double x, double y, double width, double height, const std::string& style);
std::string text(double x, double y, const std::string& content, const std::string& style);
std::string polyline(const std::vector<std::pair<double, double>>& points, const std::string& style);

// An axis along the bottom (at pixel y) or the left (at pixel x) of a plot
// area, with ticks, their labels and a title.
std::string bottom_axis(const Scale& x, double y, const std::string& title);
std::string left_axis(const Scale& y, double x, const std::string& title);

}  // namespace vornfit
