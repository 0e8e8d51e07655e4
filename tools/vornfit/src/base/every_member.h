// Archives every member of an aggregate, checked at compile time: a
// serialize that leaves a member out would read it back as its default.
#pragma once

#include <cstddef>
#include <type_traits>

namespace vornfit {

// Converts to the type of any member, so that T{AnyMember{}, ...} compiles
// for as many initialisers as the aggregate T has members, and no more.
struct AnyMember {
  template <class M>
  operator M() const;
};

template <class T, class... Probes>
constexpr std::size_t member_count() {
  if constexpr (requires { T{Probes{}..., AnyMember{}}; }) {
    return member_count<T, Probes..., AnyMember>();
  } else {
    return sizeof...(Probes);
  }
}

// Writes or reads `members`, which are to be every member of x.
template <class Archive, class T, class... M>
void every_member(Archive& a, const T&, M&... members) {
  static_assert(std::is_aggregate_v<T>, "member_count counts the members of an aggregate only");
  static_assert(sizeof...(M) == member_count<T>(),
                "a serialize lists fewer or more members than its struct has: list the one added");
  a(members...);
}

}  // namespace vornfit
