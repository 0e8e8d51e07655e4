// The covariates of the cases as the columns of a design: a column whose
// every value is a number is taken as it is; any other is categorical, its
// levels in sorted order, the first the reference and each other a dummy
// column named "COLUMN=LEVEL". A case with a missing covariate (an empty
// field, NA or .) is left out of the fit.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace vornfit {

// More levels than this in a categorical covariate: taken for an
// identifier or a mistyped number, and refused.
inline constexpr size_t kMostCovariateLevels = 50;

struct CovariateDesign {
  std::vector<std::string> names;        // the design's columns
  std::vector<std::string> terms;        // per design column: the column of the file it codes
  std::vector<std::vector<double>> rows;  // per case added with every field given, in their order
};

class CovariateCoder {
 public:
  // `columns`: the covariates' names in the CSV file, `file` names it in
  // messages.
  CovariateCoder(std::string file, std::vector<std::string> columns);
  // The fields of a case, in the columns' order; false (and nothing kept)
  // when one is missing.
  bool add(std::span<const std::string> fields);
  // Throws ToolError for a covariate with one value only among the cases
  // kept, or a categorical one of more than kMostCovariateLevels levels.
  CovariateDesign design() const;

 private:
  std::string file_;
  std::vector<std::string> columns_;
  std::vector<std::vector<std::string>> fields_;  // per kept case
};

// The column of the file that each design column codes, from the columns
// (`covariates`, in their order) that made the design `names`: a numeric
// one by its name, a categorical one by its dummies "COLUMN=LEVEL" that
// follow; each design column its own when they do not match.
std::vector<std::string> covariate_terms(const std::vector<std::string>& names,
                                         const std::vector<std::string>& covariates);

}  // namespace vornfit
