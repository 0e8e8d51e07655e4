#include "records/reader.h"

#include <string>

#include "records/layout_walk.h"
#include "records/number_parse.h"

namespace vorn {
namespace {

constexpr size_t kMaxValueChars = 30;

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_separator(char c) { return is_blank(c) || c == ',' || c == '/'; }

// Stores a converted value into a target, or ends the run naming the problem.
void store(InputFile& in, const Target& t, std::string_view text, int implied_decimals) {
  std::string problem;
  switch (t.kind) {
    case Target::Kind::Int: problem = parse_integer(text, *static_cast<int32_t*>(t.p)); break;
    case Target::Kind::Real: problem = parse_real(text, implied_decimals, *static_cast<double*>(t.p)); break;
    case Target::Kind::Text: problem = "a text value cannot be read in free format"; break;
  }
  if (!problem.empty()) in.fail(problem);
}

// A cursor over the lines of one free-format read statement.
class FreeCursor {
 public:
  explicit FreeCursor(InputFile& in) : in_(in) {
    if (!in_.next_line(line_)) in_.fail_at_end();
  }

  // Skips blanks, tabs and line ends, reading further lines as needed.
  void skip_space() {
    for (;;) {
      while (pos_ < line_.size() && is_blank(line_[pos_])) ++pos_;
      if (pos_ < line_.size()) return;
      if (!in_.next_line(line_)) in_.fail_at_end();
      pos_ = 0;
    }
  }

  char peek() const { return line_[pos_]; }
  void advance() { ++pos_; }

  // The characters up to the next separator or the end of the line.
  std::string_view token() {
    size_t start = pos_;
    while (pos_ < line_.size() && !is_separator(line_[pos_])) ++pos_;
    return line_.substr(start, pos_ - start);
  }

  InputFile& file() { return in_; }

 private:
  InputFile& in_;
  std::string_view line_;
  size_t pos_ = 0;
};

size_t count_digits_and_signs(std::string_view v) {
  size_t n = 0;
  for (char c : v) n += (c >= '0' && c <= '9') || c == '+' || c == '-';
  return n;
}

}  // namespace

void read_free(InputFile& in, std::span<const Target> targets, int32_t* lines) {
  FreeCursor cur(in);
  size_t k = 0;
  while (k < targets.size()) {
    cur.skip_space();
    if (cur.peek() == ',') {
      cur.advance();
      cur.skip_space();
    }
    char c = cur.peek();
    if (c == ',') {  // empty value: the variable keeps its value
      ++k;
      continue;
    }
    if (c == '/') return;  // the remaining variables keep their values

    std::string_view tok = cur.token();
    if (std::string bom = byte_order_mark_problem(tok); !bom.empty()) in.fail(bom);
    size_t star = tok.find('*');
    size_t repeat = 1;
    std::string_view value = tok;
    if (star != std::string_view::npos) {
      int32_t r = 0;
      if (!parse_integer(tok.substr(0, star), r).empty() || tok[0] == '+' || tok[0] == '-')
        in.fail(quoted(tok) + " has a bad repeat count");
      if (r < 1) in.fail(quoted(tok) + " has a repeat count below 1");
      repeat = static_cast<size_t>(r);
      value = tok.substr(star + 1);
    }
    if (count_digits_and_signs(value) > kMaxValueChars)
      in.fail(quoted(value) + " is longer than 30 digits and signs");
    for (size_t n = 0; n < repeat && k < targets.size(); ++n, ++k) {
      if (value.empty()) continue;
      store(in, targets[k], value, 0);
      if (lines != nullptr) lines[k] = in.record();
    }
  }
}

namespace {

// The w characters of a fixed field starting at col; past the end of the line
// the field reads as blanks.
std::string field_at(std::string_view line, int col, int w) {
  std::string f(static_cast<size_t>(w), ' ');
  for (int k = 0; k < w; ++k) {
    size_t at = static_cast<size_t>(col + k);
    if (at < line.size()) f[static_cast<size_t>(k)] = line[at];
  }
  return f;
}

std::string without_blanks(const std::string& f) {
  std::string s;
  for (char c : f)
    if (c != ' ') s.push_back(c);
  return s;
}

void store_field(InputFile& in, const Item& it, const Target& t, const std::string& field) {
  if (it.code == Item::Code::Text) {
    if (t.kind != Target::Kind::Text) in.fail("a number is expected where the layout reads text");
    TextCell& cell = *static_cast<TextCell*>(t.p);
    int w = it.width;
    for (int k = 0; k < 8; ++k) cell.c[k] = ' ';
    if (w <= 8) {
      for (int k = 0; k < w; ++k) cell.c[k] = field[static_cast<size_t>(k)];
    } else {
      for (int k = 0; k < 8; ++k) cell.c[k] = field[static_cast<size_t>(w - 8 + k)];
    }
    return;
  }
  std::string s = without_blanks(field);
  if (s.empty()) s.push_back('0');  // an entirely blank field reads as 0
  std::string problem;
  if (t.kind == Target::Kind::Int) {
    if (it.code != Item::Code::Int) in.fail("an integer variable needs an I field");
    problem = parse_integer(s, *static_cast<int32_t*>(t.p));
  } else if (t.kind == Target::Kind::Real) {
    problem = parse_real(s, it.code == Item::Code::Int ? 0 : it.decimals, *static_cast<double*>(t.p));
  } else {
    problem = "a text variable needs an A field";
  }
  if (!problem.empty()) in.fail(problem + " (field " + quoted(field) + ")");
}

}  // namespace

namespace {

// A fixed-field read statement's side of the walk: fields are taken from
// the current line, which a slash or a new start of the layout replaces by
// the next one.
struct ReadWalk {
  InputFile& in;
  const Layout& layout;
  std::span<const Target> targets;
  std::string_view line;
  int col = 0;

  void next_line() {
    if (!in.next_line(line)) in.fail_at_end();
    col = 0;
  }
  void value(const Item& it, size_t k) {
    store_field(in, it, targets[k], field_at(line, col, it.width));
    col += it.width;
  }
  void literal(const Item& it) { col += static_cast<int>(it.text.size()); }
  void skip(const Item& it) { col += it.width; }
  void slash() { next_line(); }
  void revert() { next_line(); }
  [[noreturn]] void unused_pass() {
    in.fail("layout " + layout.notation() + " was re-used without reading a value");
  }
  [[noreturn]] void too_deep() { in.fail("layout nested too deeply"); }
};

}  // namespace

void read_fixed(InputFile& in, const Layout& layout, std::span<const Target> targets) {
  ReadWalk walk{in, layout, targets, {}};
  walk.next_line();
  walk_layout(layout, targets.size(), walk);
}

}  // namespace vorn
