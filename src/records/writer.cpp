// Walking a layout over the values of one write statement.
#include <cmath>
#include <cstring>
#include <string>

#include "records/layout_walk.h"
#include "records/line_sink.h"
#include "records/number_format.h"
#include "records/run_error.h"

namespace vorn {
namespace {

// The line being built: characters written so far (its length is the
// high-water mark) and the current column, which X items move past the end
// without writing anything.
class LineBuilder {
 public:
  explicit LineBuilder(std::string& buf) : line_(buf) { line_.clear(); }

  void skip(int n) { col_ += n; }

  // Room for n characters at the current column, blanks filling any gap.
  char* reserve(int n) {
    size_t need = static_cast<size_t>(col_ + n);
    if (line_.size() < static_cast<size_t>(col_)) line_.append(static_cast<size_t>(col_) - line_.size(), ' ');
    if (line_.size() < need) line_.resize(need, ' ');
    char* p = line_.data() + col_;
    col_ += n;
    return p;
  }

  void text(std::string_view s) { std::memcpy(reserve(static_cast<int>(s.size())), s.data(), s.size()); }

  void end(LineSink& sink) {
    sink.put_line(line_);
    line_.clear();
    col_ = 0;
  }

 private:
  std::string& line_;
  int col_ = 0;
};

double as_real(const Value& v) {
  switch (v.kind) {
    case Value::Kind::Int: return static_cast<double>(v.i);
    case Value::Kind::Real: return v.d;
    case Value::Kind::Text: break;
  }
  return std::nan("");
}

void render(const Item& item, const Value& v, char* out) {
  switch (item.code) {
    case Item::Code::Int:
      if (v.kind == Value::Kind::Int) return render_int(v.i, item.width, out);
      if (v.kind == Value::Kind::Real && std::isfinite(v.d) && std::fabs(v.d) < 9e18)
        return render_int(static_cast<int64_t>(v.d), item.width, out);
      std::memset(out, '*', static_cast<size_t>(item.width));
      return;
    case Item::Code::Fixed: return render_fixed(as_real(v), item.width, item.decimals, out);
    case Item::Code::Exp: return render_exp(as_real(v), item.width, item.decimals, out);
    case Item::Code::Text: {
      if (v.kind != Value::Kind::Text) {
        std::memset(out, '*', static_cast<size_t>(item.width));
        return;
      }
      int w = item.width;
      if (w <= 8) {
        std::memcpy(out, v.text->c, static_cast<size_t>(w));
      } else {
        std::memset(out, ' ', static_cast<size_t>(w - 8));
        std::memcpy(out + w - 8, v.text->c, 8);
      }
      return;
    }
    default: return;
  }
}

}  // namespace

namespace {

// A write statement's side of the walk: fields and literals go into the line
// being built, which a slash or a new start of the layout ends.
struct WriteWalk {
  LineSink& sink;
  LineBuilder& line;
  const Layout& layout;
  std::span<const Value> values;

  void value(const Item& it, size_t k) { render(it, values[k], line.reserve(it.width)); }
  void literal(const Item& it) { line.text(it.text); }
  void skip(const Item& it) { line.skip(it.width); }
  void slash() { line.end(sink); }
  void revert() { line.end(sink); }
  [[noreturn]] void unused_pass() {
    line.end(sink);
    throw RunError(sink.name(), sink.channel(), sink.lines(),
                   "layout " + layout.notation() + " was re-used without taking a value");
  }
  [[noreturn]] void too_deep() {
    throw RunError(sink.name(), sink.channel(), sink.lines(), "layout nested too deeply");
  }
};

}  // namespace

void LineSink::write(const Layout& layout, std::span<const Value> values) {
  LineBuilder line(line_);
  WriteWalk walk{*this, line, layout, values};
  walk_layout(layout, values.size(), walk);
  line.end(*this);
}

}  // namespace vorn
