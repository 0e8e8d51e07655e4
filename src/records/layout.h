// A record layout in the program's notation, for example
//   (I7, F14.0, F15.2, 8X, 15I2)   or   (/, (10(1X, F10.5)))
// parsed once into a flat list of items and walked by every write or
// fixed-field read that uses it.
//
// Grammar (blanks between items are ignored):
//   layout  := "(" list ")"
//   list    := item { "," item }          (a "/" also separates items)
//   item    := [n] ( "I"w | "F"w"."d | "D"w"."d | "E"w"."d | "A"w )
//            | n "X" | '"' text '"' | "/" | [n] "(" list ")"
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

struct Item {
  enum class Code : uint8_t {
    Int,      // Iw
    Fixed,    // Fw.d
    Exp,      // Dw.d and Ew.d, rendered alike
    Text,     // Aw
    Skip,     // nX (width holds n)
    Literal,  // quoted text
    Slash,    // /
    Open,     // n( : repeat holds n, match the index of the Close
    Close,    // )  : match the index of the Open
  };
  Code code = Code::Literal;
  int width = 0;
  int decimals = 0;
  int repeat = 1;  // for value items: n fields in a row; for Open: the group count
  int match = -1;
  int depth = 0;   // nesting level of an Open (1 = outermost group)
  std::string text;

  bool takes_value() const { return code == Code::Int || code == Code::Fixed || code == Code::Exp || code == Code::Text; }
};

class Layout {
 public:
  // Throws std::invalid_argument when the notation is malformed.
  explicit Layout(std::string_view notation);

  const std::vector<Item>& items() const { return items_; }
  const std::string& notation() const { return notation_; }
  // Index of the Open item where a write resumes when values remain at the
  // end of the layout (the last outermost group), or 0 for the start.
  int reversion() const { return reversion_; }

 private:
  std::string notation_;
  std::vector<Item> items_;
  int reversion_ = 0;
};

}  // namespace vorn
