#include "commands/prepare.h"

#include <filesystem>

#include "base/files.h"
#include "base/number_text.h"
#include "store/case_table.h"
#include "store/directory_files.h"
#include "store/fit_record.h"
#include "store/labels.h"
#include "store/pattern_file.h"

namespace vornfit {
namespace {

std::string lines_list(const std::vector<int>& lines) {
  constexpr size_t kShown = 10;
  std::string s;
  for (size_t k = 0; k < lines.size() && k < kShown; ++k) s += (k ? ", " : "") + std::to_string(lines[k]);
  return lines.size() > kShown ? s + ", ..." : s;
}

// What the data file holds, as prepare tells it.
std::string data_kind(const RatingData& d) {
  if (!engine_holds(d.table))
    return d.table.has_missing() ? "patterns with missing ratings" : "patterns beyond vorn's capacities";
  return d.data.KDATA == 1 ? "pattern list" : "full table";
}

}  // namespace

std::string prepare(const std::string& csv_path, const std::string& dir, const PrepareOptions& options) {
  CaseRows cases({options.ratings.id, options.ratings.weights});
  const RatingData d = read_rating_data(csv_path, options.ratings, [&](const ReadCase& c) {
    cases.add(c.line, c.pattern, c.weight, c.id);
  });
  const ControlFile c = prepared_control(options.model, d.table, d.data.KDATA, csv_path, options.title);
  make_directory(dir);
  clear_fit_results(dir, options.force);
  // Data that vorn's data file cannot hold (a missing rating, or more than
  // the engine's capacities) go to a file of vornfit's own, which only the
  // gradient fitter reads; the other file, from an earlier prepare, would
  // be taken for them.
  const bool engine = engine_holds(d.table);
  const std::string data_name = engine ? kDataFile : kPatternFile;
  write_file(path_in(dir, data_name), engine ? d.data.bytes : pattern_file_text(d.table, d.ratings.raters));
  remove_file(path_in(dir, engine ? kPatternFile : kDataFile));
  write_file(path_in(dir, kControlFile), control_text(c));
  cases.write(path_in(dir, kCaseFile), d.ratings.raters);
  write_file(path_in(dir, kLabelsFile), labels_text({d.ratings.raters, d.ratings.levels, csv_path, d.ratings.id, d.ratings.weights}));

  const Ratings& r = d.ratings;
  const std::string rows = r.weights.empty() ? "" : " in " + counted(r.rows, "row", "rows");
  std::string said = csv_path + ": " + std::to_string(r.cases) + " cases" + rows + ", " + std::to_string(r.NITEM()) +
                     " raters, " + std::to_string(r.NCAT()) + " categories, " +
                     std::to_string(d.table.patterns.size()) + " distinct patterns\n";
  if (r.missing > 0)
    said += std::to_string(r.missing) + " ratings are missing; their cases are kept with the ratings they have "
            "(--drop-incomplete drops them)\n";
  if (!r.dropped.empty())
    said += "dropped " + std::to_string(r.dropped.size()) + " rows with a missing rating (lines " +
            lines_list(r.dropped) + ")\n";
  if (!r.empty.empty())
    said += "dropped " + std::to_string(r.empty.size()) + " rows without any rating (lines " + lines_list(r.empty) + ")\n";
  said += unused_category_warnings(d);
  said += "wrote " + path_in(dir, data_name) + " (" + data_kind(d) + ") and " + path_in(dir, kControlFile) + " (" +
          model_name(options.model) + ", " + counted(c.NCLASS, "class", "classes") + ", " +
          std::to_string(c.start.size()) + " parameters)\n";
  return said;
}

}  // namespace vornfit
