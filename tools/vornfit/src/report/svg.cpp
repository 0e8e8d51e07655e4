/*
 * Holds the drawing layer of the report pages: scales from data to pixels, number formats, SVG
 * elements returned as strings, and axes built from these. An axis asks its Scale for tick values,
 * maps each through the same Scale and formats it by the spacing of the ticks. Nothing is kept
 * between calls, so a figure is simply the pieces joined between `svg_open` and `svg_close`, and
 * later pieces are painted over earlier ones.
 */
#include "report/svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vornfit {

// Room for the tick labels between a left axis and its title.
constexpr double kTitleOffset = 52;

// Nine colours that stay apart on white: ColorBrewer's Dark2 and a blue.
const char* const kPalette[] = {"#1b9e77", "#d95f02", "#7570b3", "#e7298a", "#66a61e",
                                "#e6ab02", "#a6761d", "#666666", "#1f78b4"};

// The palette repeats after nine, so index 9 has the colour of index 0. The index must not be
// negative.
const char* colour(int k) { return kPalette[k % 9]; }

std::string page_style(std::string_view body_margin, std::initializer_list<std::string_view> rules) {
  std::string s = "<style>\nbody { font-family: sans-serif; margin: ";
  s += body_margin;
  s += "; color: #222; }\nsvg { max-width: 100%; height: auto; }\n";
  // The page's own rules come after the base rules, in the order given, so at equal specificity a
  // later one wins.
  for (std::string_view r : rules) s += r;
  return s + "</style>\n";
}

// Maps linearly, in log10 for a log scale, from [d0, d1] to [r0, r1]. The range may run backwards:
// with d 0 to 1 and r 320 to 20, 0.25 gives 245. Values outside the domain aren't clamped and land
// outside the range. The domain ends must differ, and a log scale needs positive ends and values.
double Scale::operator()(double v) const {
  const double a = log ? std::log10(d0) : d0, b = log ? std::log10(d1) : d1;
  const double t = ((log ? std::log10(v) : v) - a) / (b - a);
  return r0 + t * (r1 - r0);
}

std::vector<double> Scale::ticks(int n) const {
  std::vector<double> t;
  if (log) {
    // The small tolerance keeps a last power of ten that rounding has pushed just above `d1`.
    for (double p = std::pow(10.0, std::ceil(std::log10(d0))); p <= d1 * (1 + 1e-9); p *= 10) t.push_back(p);
    return t;
  }
  // The raw spacing is raised to the next 1, 2, 5 or 10 times a power of ten, so `n` is a target
  // and not an exact count. From -4 to 3 with n = 5, the raw 1.4 becomes 2 and the ticks are -4,
  // -2, 0 and 2.
  const double raw = (d1 - d0) / n;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  double step = magnitude;
  for (double m : {2.0, 5.0, 10.0})
    if (step < raw) step = m * magnitude;
  // Ticks start at the first multiple of the step inside the domain. Repeated adding can leave a
  // tiny remainder where zero is meant, which could print as a negative zero, so it is set to 0.
  for (double v = std::ceil(d0 / step) * step; v <= d1 + step * 1e-9; v += step) t.push_back(std::abs(v) < step * 1e-9 ? 0 : v);
  return t;
}

// Works in a single pass, so the ampersands it writes aren't escaped again. Text that is already
// escaped would be, so it must be applied once.
std::string escaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string number(double v) {
  char buf[32];
  // Four significant digits: 123.456 gives 123.5, and 123456 gives 1.235e+05.
  std::snprintf(buf, sizeof buf, "%.4g", v);
  return buf;
}

std::string tick_label(double v, double step) {
  // Uses just enough decimals to show the step's leading digit: 0.2 gives one, 0.05 two. The 1e-9
  // guards against a logarithm that falls a hair below a whole number, which would add a decimal.
  const int decimals = step >= 1 ? 0 : static_cast<int>(-std::floor(std::log10(step) + 1e-9));
  // Fixed notation of the largest double has 309 digits before the point, hence the long buffer.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  const std::string digits = buf;
  const size_t first = digits[0] == '-' ? 1 : 0, point = std::min(digits.find('.'), digits.size());
  std::string s;
  for (size_t k = 0; k < digits.size(); ++k) {
    // Commas are counted back from the decimal point and never follow the sign: -1234567 becomes
    // -1,234,567.
    if (k > first && k < point && (point - k) % 3 == 0) s += ',';
    s += digits[k];
  }
  return s;
}

std::string svg_open(const std::string& id, int width, int height, const std::string& label) {
  // The viewBox equals the nominal size, so the drawing keeps its proportions when the page's
  // style shrinks it to a narrow window.
  return "<svg id=\"" + id + "\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
         "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " +
         std::to_string(height) + "\" role=\"img\" aria-label=\"" + escaped(label) + "\">\n";
}

std::string svg_close() { return "</svg>\n"; }

std::string line(double x1, double y1, double x2, double y2, const std::string& style) {
  return "<line x1=\"" + number(x1) + "\" y1=\"" + number(y1) + "\" x2=\"" + number(x2) + "\" y2=\"" + number(y2) +
         "\" " + style + "/>\n";
}

std::string circle(double cx, double cy, double r, const std::string& style) {
  return "<circle cx=\"" + number(cx) + "\" cy=\"" + number(cy) + "\" r=\"" + number(r) + "\" " + style + "/>\n";
}

std::string rect(double x, double y, double width, double height, const std::string& style) {
  return "<rect x=\"" + number(x) + "\" y=\"" + number(y) + "\" width=\"" + number(width) + "\" height=\"" +
         number(height) + "\" " + style + "/>\n";
}

std::string text(double x, double y, const std::string& content, const std::string& style) {
  // The content is escaped here, so callers pass it raw; `style` goes in as it is and must be
  // well-formed attributes.
  return "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\" " + style + ">" + escaped(content) + "</text>\n";
}

namespace {

std::string points_text(const std::vector<std::pair<double, double>>& points) {
  std::string p;
  for (const auto& [x, y] : points) {
    if (!p.empty()) p += ' ';
    p += number(x);
    p += ',';
    p += number(y);
  }
  return p;
}

}  // namespace

std::string polyline(const std::vector<std::pair<double, double>>& points, const std::string& style) {
  return "<polyline points=\"" + points_text(points) + "\" fill=\"none\" " + style + "/>\n";
}

std::string polygon(const std::vector<std::pair<double, double>>& points, const std::string& style) {
  return "<polygon points=\"" + points_text(points) + "\" " + style + "/>\n";
}

namespace {

// The step that sets a tick label's decimals: the ticks' spacing, or on a
// log scale the tick itself.
double tick_step(const Scale& s, const std::vector<double>& ticks, double t) {
  // Ticks on a log scale differ by factors of ten, so each sets its own decimals: 0.1 shows one
  // and 1000 none. A lone tick is treated likewise, with 1 in place of zero.
  if (s.log || ticks.size() < 2) return std::fabs(t) > 0 ? std::fabs(t) : 1;
  return ticks[1] - ticks[0];
}

}  // namespace

std::string bottom_axis(const Scale& x, double y, const std::string& title, int tick_count) {
  std::string s = line(x.r0, y, x.r1, y, "class=\"axis\"");
  const std::vector<double> ticks = x.ticks(tick_count);
  for (double t : ticks) {
    s += line(x(t), y, x(t), y + 5, "class=\"axis\"");
    s += text(x(t), y + 18, tick_label(t, tick_step(x, ticks, t)), "class=\"tick\" text-anchor=\"middle\"");
  }
  return s + text((x.r0 + x.r1) / 2, y + 36, title, "class=\"label\" text-anchor=\"middle\"");
}

std::string left_axis(const Scale& y, double x, const std::string& title) {
  std::string s = line(x, y.r0, x, y.r1, "class=\"axis\"");
  const std::vector<double> ticks = y.ticks(5);
  for (double t : ticks) {
    s += line(x - 5, y(t), x, y(t), "class=\"axis\"");
    s += text(x - 8, y(t) + 4, tick_label(t, tick_step(y, ticks, t)), "class=\"tick\" text-anchor=\"end\"");
  }
  const double mid = (y.r0 + y.r1) / 2;
  const double at = x - kTitleOffset;
  // The title is turned about its own anchor point, so it stays centred on the axis and reads
  // upwards.
  return s + text(at, mid, title,
                  "class=\"label\" text-anchor=\"middle\" transform=\"rotate(-90 " + number(at) + " " + number(mid) + ")\"");
}

}  // namespace vornfit
