#include "data/rating_data.h"

#include <utility>

namespace vornfit {

RatingData read_rating_data(const std::string& csv_path, const RatingOptions& options, const CaseHandler& each_case) {
  PatternCounter counter;
  RatingData d;
  d.ratings = read_ratings(csv_path, options, [&](const ReadCase& c) {
    counter.add(c.pattern, c.weight);
    if (each_case) each_case(c);
  });
  d.table = std::move(counter).table(d.ratings.NITEM(), d.ratings.NCAT());
  d.data = data_file(d.table);
  return d;
}

}  // namespace vornfit
