// The ratings of a CSV file, ready to fit: the cases as read, the table of
// their distinct patterns and vorn's data file of it.
#pragma once

#include <string>

#include "data/pattern_table.h"
#include "data/ratings.h"

namespace vornfit {

// Every case kept also goes to `each_case`, when one is given.
struct RatingData {
  Ratings ratings;
  PatternTable table;
  DataFile data;
};
RatingData read_rating_data(const std::string& csv_path, const RatingOptions& options,
                            const CaseHandler& each_case = {});

}  // namespace vornfit
