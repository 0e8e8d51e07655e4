// DIR/labels.json: the names that the control file has no room for, the
// rater (column) names and the category labels, so that export and plot can
// show them. A directory without it shows raters and categories by number.
#pragma once

#include <string>
#include <vector>

namespace vornfit {

struct Labels {
  std::vector<std::string> raters;
  std::vector<std::string> levels;
  std::string source;  // the CSV file the ratings came from
  std::string id;       // the identifier column of cases.csv; empty: none
  std::string weights;  // its column of frequencies; empty: none
  std::string membership{};  // the form of the covariates' membership (membership.h); empty: none
  std::vector<std::string> covariates{};  // the covariates' columns in the CSV file, as --covariates named them
  std::string latent{};      // kTraitLatent for the latent trait model; empty: located classes
};

inline constexpr const char* kTraitLatent = "trait";

std::string labels_text(const Labels& l);

// The labels of DIR, or numbers 1..NITEM and 1..NCAT when the file is
// missing or does not fit the design. Throws ToolError for a file that is
// not JSON of this form.
Labels read_labels(const std::string& dir, int NITEM, int NCAT);

}  // namespace vornfit
