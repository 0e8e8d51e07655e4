// prepare: from the ratings of a CSV file to a directory that vorn (and
// vornfit fit) can run: DIR/DATA (or DIR/patterns.csv, for data beyond what
// vorn holds), DIR/INPUT with start values from the data, DIR/cases.csv with
// every case in the CSV's order, and DIR/labels.json with the rater names
// and category labels. The CSV file is read a row at a time, so memory goes
// with the distinct patterns, not the cases.
#pragma once

#include <string>

#include "data/rating_data.h"
#include "estimation/prepared_control.h"
#include "model/membership.h"
#include "model/model.h"

namespace vornfit {

struct PrepareOptions {
  RatingOptions ratings;
  Model model;
  std::string title;
  bool force = false;  // remove the results of an earlier fit in DIR
  // With ratings.covariates: how they enter the class probabilities.
  MembershipForm membership = MembershipForm::multinomial;
};

// Writes DIR/INPUT, DIR/DATA or DIR/patterns.csv (removing the other, left
// by an earlier prepare), DIR/cases.csv (case_table.h), DIR/labels.json and,
// with covariates, DIR/covariates.csv (covariate_file.h; else removing one);
// returns the lines that tell the user what was read and written. Throws ToolError when DIR holds the
// results of a fit, unless options.force (fit_record.h).
std::string prepare(const std::string& csv_path, const std::string& dir, const PrepareOptions& options);

}  // namespace vornfit
