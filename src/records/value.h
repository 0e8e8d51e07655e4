// The values a write statement consumes: 32-bit integers, doubles and text
// cells. A Value only refers to a text cell; the cell must outlive the write.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace vorn {

// A text cell: 4 characters of the title followed by 4 blanks.
struct TextCell {
  char c[8];
};

struct Value {
  enum class Kind : uint8_t { Int, Real, Text };
  Kind kind;
  int32_t i = 0;
  double d = 0;
  const TextCell* text = nullptr;

  constexpr Value() : kind(Kind::Int) {}
  constexpr Value(int32_t v) : kind(Kind::Int), i(v) {}
  constexpr Value(double v) : kind(Kind::Real), d(v) {}
  constexpr Value(const TextCell& t) : kind(Kind::Text), text(&t) {}
};

// A fixed-capacity list of values for statements whose value count depends on
// the design (parameter vectors, rating patterns); it never allocates.
class ValueList {
 public:
  static constexpr int kCapacity = 160;
  void push(Value v) { items_[n_++] = v; }
  int size() const { return n_; }
  std::span<const Value> span() const { return {items_.data(), static_cast<size_t>(n_)}; }
  operator std::span<const Value>() const { return span(); }

 private:
  std::array<Value, kCapacity> items_{};
  int n_ = 0;
};

}  // namespace vorn
