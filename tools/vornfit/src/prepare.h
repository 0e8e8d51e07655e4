// prepare: from the ratings of a CSV file to a directory that vorn (and
// vornfit fit) can run: DIR/DATA (or DIR/patterns.csv, for data beyond what
// vorn holds), DIR/INPUT with start values from the data, DIR/cases.csv with
// every case in the CSV's order, and DIR/labels.json with the rater names
// and category labels. The CSV file is read a row at a time, so memory goes
// with the distinct patterns, not the cases.
#pragma once

#include <string>

#include "control_file.h"
#include "model.h"
#include "pattern_table.h"
#include "ratings.h"

namespace vornfit {

// The control file of a model of the tabulated ratings. An empty title gives
// one that names the source and the model.
ControlFile prepared_control(const Model& m, const PatternTable& t, int32_t KDATA, const std::string& source,
                             const std::string& title);

// The ratings of a CSV file, ready to fit; every case kept also goes to
// `each_case`, when one is given.
struct RatingData {
  Ratings ratings;
  PatternTable table;
  DataFile data;
};
RatingData read_rating_data(const std::string& csv_path, const RatingOptions& options,
                            const CaseHandler& each_case = {});

struct PrepareOptions {
  RatingOptions ratings;
  Model model;
  std::string title;
  bool force = false;  // remove the results of an earlier fit in DIR
};

// Writes DIR/INPUT, DIR/DATA or DIR/patterns.csv (removing the other, left
// by an earlier prepare), DIR/cases.csv (case_table.h) and DIR/labels.json;
// returns the lines that tell the user what was read and written. Throws ToolError when DIR holds the
// results of a fit, unless options.force (fit_record.h).
std::string prepare(const std::string& csv_path, const std::string& dir, const PrepareOptions& options);

}  // namespace vornfit
