// Walking a layout over the values of one write statement.
#include <cmath>
#include <cstring>
#include <string>

#include "records/line_sink.h"
#include "records/group_stack.h"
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

void LineSink::write(const Layout& layout, std::span<const Value> values) {
  const std::vector<Item>& items = layout.items();
  LineBuilder line(line_);
  GroupStack groups;
  size_t next = 0;              // next value to consume
  bool used_in_pass = false;    // a value was consumed since the layout last (re)started
  int pos = 0;
  const int end = static_cast<int>(items.size());

  for (;;) {
    if (pos == end) {
      if (next == values.size()) break;
      if (!used_in_pass) {
        line.end(*this);
        throw RunError(name(), channel(), lines(),
                       "layout " + layout.notation() + " was re-used without taking a value");
      }
      line.end(*this);
      used_in_pass = false;
      groups.clear();
      pos = layout.reversion();
      continue;
    }
    const Item& it = items[static_cast<size_t>(pos)];
    switch (it.code) {
      case Item::Code::Open:
        if (!groups.enter(pos, it.repeat)) throw RunError(name(), channel(), lines(), "layout nested too deeply");
        ++pos;
        break;
      case Item::Code::Close:
        pos = groups.after_close(pos);
        break;
      case Item::Code::Skip:
        line.skip(it.width);
        ++pos;
        break;
      case Item::Code::Literal:
        line.text(it.text);
        ++pos;
        break;
      case Item::Code::Slash:
        line.end(*this);
        ++pos;
        break;
      default:  // a value item, possibly repeated
        for (int k = 0; k < it.repeat; ++k) {
          if (next == values.size()) {
            line.end(*this);
            return;
          }
          render(it, values[next++], line.reserve(it.width));
          used_in_pass = true;
        }
        ++pos;
        break;
    }
  }
  line.end(*this);
}

}  // namespace vorn
