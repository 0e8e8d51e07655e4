/*
 * Each check is a CLI11 validator whose lambda parses the option's whole text and returns an empty
 * string to accept it or the message that refuses it.
 */
#include "cli/option_checks.h"

#include <charconv>
#include <cstdint>
#include <string>

namespace vornfit {
namespace {

// The whole of `text` read as a number of type T, or false.
template <class T>
bool read_whole(const std::string& text, T& value) {
  const char* end = text.data() + text.size();
  // from_chars takes no leading blank or plus sign, and a minus sign only for a signed T, so a
  // seed of -1 is refused; "5x" fails because stop falls short of end.
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end;
}

}  // namespace

CLI::Validator at_least(int least) {
  return CLI::Validator(
      [least](std::string& text) {
        long long v = 0;
        if (!read_whole(text, v)) return text + " is not a whole number";
        return v < least ? "must be at least " + std::to_string(least) : std::string();
      },
      "INT>=" + std::to_string(least));
}

CLI::Validator seed_number() {
  return CLI::Validator(
      [](std::string& text) {
        uint64_t v = 0;
        return read_whole(text, v) ? std::string()
                                   : text + " is not a whole number from 0 to " + std::to_string(UINT64_MAX);
      },
      "UINT64");
}

}  // namespace vornfit
