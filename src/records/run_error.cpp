#include "records/run_error.h"

namespace vorn {
namespace {

std::string describe(const std::string& file, int channel, int record, const std::string& problem) {
  std::string s = file;
  if (record > 0) s += ", line " + std::to_string(record);
  s += " (channel " + std::to_string(channel) + "): " + problem;
  return s;
}

}  // namespace

// The base class is initialised before the members, so describe reads file before it is moved
// from.
RunError::RunError(std::string file, int channel, int record, const std::string& problem)
    : std::runtime_error(describe(file, channel, record, problem)),
      file_(std::move(file)),
      channel_(channel),
      record_(record) {}

}  // namespace vorn
