// Checks shared by the harnesses: what the error that ends a run must look like.
#pragma once

#include <cstdlib>
#include <string_view>

namespace fuzz {

// One short line of printable ASCII that begins with the file's name and
// names the channel, whatever bytes the input held.
inline void check_error_message(std::string_view m) {
  bool named = false;
  for (std::string_view file : {"INPUT", "DATA", "START", "OUTPUT", "console"})
    named = named || m.substr(0, file.size()) == file;
  if (!named || m.find("(channel ") == std::string_view::npos || m.size() > 400) std::abort();
  for (unsigned char c : m)
    if (c < 0x20 || c > 0x7e) std::abort();
}

}  // namespace fuzz
