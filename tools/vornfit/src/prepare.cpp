/*
 * Takes a CSV file of ratings to a directory ready for a fit. read_rating_data reads the ratings,
 * tabulates them and forms the data file, and prepared_control makes the control file from the
 * same table and KDATA, so that the two files agree. prepare does both before it touches the
 * directory: an exception from either leaves the directory as it was. Only then are the files
 * written and the summary for the user put together.
 */
#include "prepare.h"

#include <filesystem>

#include "case_table.h"
#include "files.h"
#include "fit_record.h"
#include "labels.h"
#include "number_text.h"
#include "pattern_file.h"
#include "start_values.h"

namespace vornfit {
namespace {

// Only the file's name goes into the title, without its directories.
std::string default_title(const Model& m, const std::string& source) {
  return std::filesystem::path(source).filename().string() + ", " + counted(m.classes, "class", "classes") + ", " +
         model_name(m);
}

// Names at most ten lines: ten are listed in full, while of twelve the first ten are followed by
// ", ...".
std::string lines_list(const std::vector<int>& lines) {
  constexpr size_t kShown = 10;
  std::string s;
  for (size_t k = 0; k < lines.size() && k < kShown; ++k) s += (k ? ", " : "") + std::to_string(lines[k]);
  return lines.size() > kShown ? s + ", ..." : s;
}

}  // namespace

ControlFile prepared_control(const Model& m, const PatternTable& t, int32_t KDATA, const std::string& source,
                             const std::string& title) {
  // Comes first, so that a model it rejects with an exception never reaches the start values.
  check_model(m, t.NITEM, t.NCAT, source);
  ControlFile c;
  c.title = title.empty() ? default_title(m, source) : title;
  c.NCLASS = m.classes;
  c.NCAT = t.NCAT;
  c.NITEM = t.NITEM;
  c.KDATA = KDATA;
  c.KEQERR = m.equal_error ? 1 : 0;
  c.KOGIVE = m.logistic ? 1 : 0;
  c.KTHRES = static_cast<int32_t>(m.thresholds);
  c.start = data_start(m, t);
  return c;
}

RatingData read_rating_data(const std::string& csv_path, const RatingOptions& options) {
  // The table and the data file are left empty here and filled below, each from the one before:
  // ratings, then table, then data.
  RatingData d{read_ratings(parse_csv(csv_path, read_file(csv_path), options.separator), options), {}, {}};
  d.table = tabulate(d.ratings);
  d.data = data_file(d.table);
  return d;
}

std::string prepare(const std::string& csv_path, const std::string& dir, const PrepareOptions& options) {
  const RatingData d = read_rating_data(csv_path, options.ratings);
  const ControlFile c = prepared_control(options.model, d.table, d.data.KDATA, csv_path, options.title);
  make_directory(dir);
  // Must come before the first write: when it throws over an earlier fit's results, the files
  // already there are still untouched.
  clear_fit_results(dir, options.force);
  // vorn's data file has no room for a missing rating: such data go to a
  // file of vornfit's own, which only the gradient fitter reads.
  const bool missing = d.table.has_missing();
  // The same flag picks the name, the contents and the words of the summary, so the three cannot
  // disagree.
  const std::string data_name = missing ? kPatternFile : "DATA";
  write_file(path_in(dir, data_name), missing ? pattern_file_text(d.table, d.ratings.raters) : d.data.bytes);
  write_file(path_in(dir, "INPUT"), control_text(c));
  write_file(path_in(dir, "cases.csv"), cases_text(d.ratings));
  write_file(path_in(dir, "labels.json"), labels_text({d.ratings.raters, d.ratings.levels, csv_path}));

  const Ratings& r = d.ratings;
  std::string said = csv_path + ": " + std::to_string(r.cases.size()) + " cases, " + std::to_string(r.NITEM()) +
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
  // Missing ratings are asked about first, because d.data.KDATA is 1 for them as well and would
  // name the file a plain pattern list.
  said += "wrote " + path_in(dir, data_name) + " (" +
          (missing ? "patterns with missing ratings" : d.data.KDATA == 1 ? "pattern list" : "full table") + ") and " +
          path_in(dir, "INPUT") + " (" + model_name(options.model) + ", " + counted(c.NCLASS, "class", "classes") + ", " +
          std::to_string(c.start.size()) + " parameters)\n";
  return said;
}

}  // namespace vornfit
