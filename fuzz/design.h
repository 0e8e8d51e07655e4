// A valid design built from fuzz bytes: the control file, a data file that
// fits it and a START of as many values as it has parameters, each value
// any finite double. Where the text harness mostly meets the readers'
// refusals, these runs reach the model, the search, the error matrix and
// the report with extreme numbers.
#pragma once

#include <string>
#include <string_view>

namespace fuzz {

struct DesignFiles {
  std::string input, data, start;
};

// Every byte string gives a design; missing bytes read as 0.
DesignFiles design_from(std::string_view bytes);

}  // namespace fuzz
