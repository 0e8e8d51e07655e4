/*
 * Turns layout notation into the flat item list that walks follow, by recursive descent over the
 * text. The parsing methods share one cursor, pos_: each starts there, leaves it just past what it
 * consumed and appends its items in text order. A group has no tree node; its Open and Close items
 * hold each other's index instead. A Parser serves one parse, because the list is moved out at the
 * end, and malformed text ends in std::invalid_argument.
 */
#include "records/layout.h"

#include <cctype>
#include <stdexcept>

namespace vorn {
namespace {

Item item_of(Item::Code code) {
  Item it;
  it.code = code;
  return it;
}

class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}

  std::vector<Item> parse(int& reversion) {
    skip_blanks();
    expect('(');
    parse_list(1);
    skip_blanks();
    if (pos_ != s_.size()) fail("text after the closing parenthesis");
    reversion = reversion_;
    return std::move(items_);
  }

 private:
  // Items up to the ')' that closes the current level (consumed).
  void parse_list(int depth) {
    for (;;) {
      skip_blanks();
      if (at_end()) fail("missing closing parenthesis");
      char c = s_[pos_];
      if (c == ')') {
        ++pos_;
        return;
      }
      if (c == ',') {
        ++pos_;
        continue;
      }
      if (c == '/') {
        ++pos_;
        items_.push_back(item_of(Item::Code::Slash));
        continue;
      }
      if (c == '"') {
        parse_literal();
        continue;
      }
      // -1 means that no count was written, which keeps it apart from a written 0: X alone gets
      // width 1, 0X gets width 0, and 0I5 is refused in parse_edit.
      int count = -1;
      if (std::isdigit(static_cast<unsigned char>(c))) count = number();
      skip_blanks();
      if (at_end()) fail("item expected");
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(s_[pos_])));
      if (c == '(') {
        ++pos_;
        parse_group(count < 0 ? 1 : count, depth);
      } else if (c == 'X') {
        ++pos_;
        Item it = item_of(Item::Code::Skip);
        it.width = count < 0 ? 1 : count;
        items_.push_back(it);
      } else if (c == '"') {
        // A count before a literal repeats it, as a group around it would.
        size_t open = open_group(count < 0 ? 1 : count, depth);
        parse_literal();
        close_group(open);
      } else {
        parse_edit(c, count < 0 ? 1 : count);
      }
    }
  }

  // A counted literal passes through here too, so at depth 1 either kind of group becomes the
  // resumption point, and the last one met wins.
  size_t open_group(int count, int depth) {
    if (count < 1) fail("group count must be at least 1");
    Item open = item_of(Item::Code::Open);
    open.repeat = count;
    open.depth = depth;
    items_.push_back(open);
    // An index stays valid while the group's content is added; a reference into items_ would not
    // survive the vector growing.
    size_t index = items_.size() - 1;
    // The outer parentheses are not items, so the groups inside them are level 1.
    if (depth == 1) reversion_ = static_cast<int>(index);
    return index;
  }

  // Completes both links, as the Close's index is known only now. For (2(I3),X) the items are Open
  // 0, Int 1, Close 2 and Skip 3, so the Open gets match 2 and the Close match 0.
  void close_group(size_t open) {
    Item close = item_of(Item::Code::Close);
    close.match = static_cast<int>(open);
    items_.push_back(close);
    items_[open].match = static_cast<int>(items_.size() - 1);
  }

  void parse_group(int count, int depth) {
    size_t open = open_group(count, depth);
    parse_list(depth + 1);
    close_group(open);
  }

  void parse_edit(char code, int count) {
    ++pos_;
    if (count < 1) fail("repeat count must be at least 1");
    Item it = item_of(Item::Code::Int);
    switch (code) {
      case 'I': it.code = Item::Code::Int; break;
      case 'F': it.code = Item::Code::Fixed; break;
      case 'D':
      case 'E': it.code = Item::Code::Exp; break;
      case 'A': it.code = Item::Code::Text; break;
      default: fail("unknown edit descriptor");
    }
    it.repeat = count;
    it.width = number();
    if (it.width < 1) fail("field width must be at least 1");
    if (it.code == Item::Code::Fixed || it.code == Item::Code::Exp) {
      expect('.');
      it.decimals = number();
    }
    items_.push_back(it);
  }

  void parse_literal() {
    ++pos_;  // opening quote
    size_t end = s_.find('"', pos_);
    if (end == std::string_view::npos) fail("unterminated literal");
    Item it = item_of(Item::Code::Literal);
    // Copied because s_ only views the caller's text, while the items outlive the parse.
    it.text = std::string(s_.substr(pos_, end - pos_));
    items_.push_back(std::move(it));
    pos_ = end + 1;
  }

  int number() {
    if (at_end() || !std::isdigit(static_cast<unsigned char>(s_[pos_]))) fail("number expected");
    int n = 0;
    while (!at_end() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) {
      n = n * 10 + (s_[pos_++] - '0');
      // Testing after each digit keeps n at 100000 or less before the next multiplication, so the
      // int cannot overflow.
      if (n > 100000) fail("number too large");
    }
    return n;
  }

  void expect(char c) {
    skip_blanks();
    if (at_end() || s_[pos_] != c) fail(std::string("'") + c + "' expected");
    ++pos_;
  }

  void skip_blanks() {
    while (!at_end() && s_[pos_] == ' ') ++pos_;
  }
  bool at_end() const { return pos_ >= s_.size(); }

  [[noreturn]] void fail(const std::string& what) const {
    throw std::invalid_argument("layout " + std::string(s_) + ": " + what + " at column " +
                                std::to_string(pos_ + 1));
  }

  std::string_view s_;
  size_t pos_ = 0;
  std::vector<Item> items_;
  int reversion_ = 0;
};

}  // namespace

Layout::Layout(std::string_view notation) : notation_(notation) {
  items_ = Parser(notation).parse(reversion_);
}

}  // namespace vorn
