// Read statements: free format (values separated by blanks, tabs, commas,
// slashes and line ends, with r*value repeats) and fixed fields through a
// layout (Iw, Ew.d, Fw.d, Aw, nX, /). Every failure ends the run with a
// RunError naming the file, the line and the channel.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

#include "records/input_file.h"
#include "records/layout.h"
#include "records/value.h"

namespace vorn {

// A variable a read statement fills.
struct Target {
  enum class Kind : uint8_t { Int, Real, Text };
  Kind kind;
  void* p;
  Target(int32_t& v) : kind(Kind::Int), p(&v) {}
  Target(double& v) : kind(Kind::Real), p(&v) {}
  Target(TextCell& v) : kind(Kind::Text), p(&v) {}
};

// One free-format read statement, starting on the next unread line. A variable
// for which the input gives an empty value, or that follows a slash, keeps its
// value. The rest of the last line used is skipped. When `lines` is given
// (one entry per target), each variable filled gets the number of the line
// its value stood on, so a check made after the read can name that line.
void read_free(InputFile& in, std::span<const Target> targets, int32_t* lines = nullptr);
inline void read_free(InputFile& in, std::initializer_list<Target> targets) {
  read_free(in, std::span<const Target>(targets.begin(), targets.size()));
}

// One fixed-field read statement through a layout, starting on the next line.
void read_fixed(InputFile& in, const Layout& layout, std::span<const Target> targets);
inline void read_fixed(InputFile& in, const Layout& layout, std::initializer_list<Target> targets) {
  read_fixed(in, layout, std::span<const Target>(targets.begin(), targets.size()));
}

}  // namespace vorn
