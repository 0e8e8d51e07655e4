#include "data/ratings.h"

#include <algorithm>
#include <charconv>

#include "base/design_limits.h"
#include "base/files.h"
#include "base/tool_error.h"

namespace vornfit {
namespace {

bool is_missing(const std::string& field) { return field.empty() || field == "NA" || field == "."; }


// Indices of the rater columns in the header.
std::vector<size_t> rater_columns(const std::string& file, const CsvRow& header, const RatingOptions& o) {
  const std::vector<std::string>& names = header.fields;
  std::vector<size_t> chosen;
  if (o.columns.empty()) {
    for (size_t k = 0; k < names.size(); ++k) chosen.push_back(k);
  }
  for (const std::string& want : o.columns) {
    auto it = std::find(names.begin(), names.end(), want);
    if (it == names.end())
      throw input_error(file, header.line, "", "no column is named " + quoted(want) + " (the columns are " + listed(names) + ")");
    const size_t k = static_cast<size_t>(it - names.begin());
    if (std::find(chosen.begin(), chosen.end(), k) != chosen.end())
      throw input_error(file, header.line, "", "column " + quoted(want) + " is chosen twice");
    chosen.push_back(k);
  }
  // The limit first, and the names counted by a sort: a header of a
  // million columns is refused at once.
  if (chosen.size() > static_cast<size_t>(kMostRaters))
    throw input_error(file, header.line, names[chosen[kMostRaters]],
                      std::to_string(chosen.size()) + " raters, more than vornfit's " + std::to_string(kMostRaters));
  std::vector<std::string> sorted(names);
  std::sort(sorted.begin(), sorted.end());
  for (size_t k : chosen)
    if (const auto [a, b] = std::equal_range(sorted.begin(), sorted.end(), names[k]); b - a > 1)
      throw input_error(file, header.line, "", "the header names " + quoted(names[k]) + " twice; each column needs a name of its own");
  return chosen;
}

// Turns ratings into category numbers: by the labels when they are given,
// else as the integers 1, 2, ..., of which there are as many as the highest
// one seen.
class Categories {
 public:
  explicit Categories(std::vector<std::string> labels) : labels_(std::move(labels)) {
    if (labels_.size() > static_cast<size_t>(kMostCategories))
      throw ToolError("--levels: " + std::to_string(labels_.size()) + " levels, more than vornfit's " +
                      std::to_string(kMostCategories) + " categories");
    for (const std::string& label : labels_)
      if (std::count(labels_.begin(), labels_.end(), label) > 1)
        throw ToolError("--levels: the level " + quoted(label) + " is given twice");
  }

  // Throws, naming the file, line and column, for a rating that is no category.
  int category(const std::string& field, const std::string& file, int line, const std::string& column) {
    if (!labels_.empty()) {
      auto it = std::find(labels_.begin(), labels_.end(), field);
      if (it == labels_.end())
        throw input_error(file, line, column, "rating " + quoted(field) + " is not one of the levels " + listed(labels_));
      return static_cast<int>(it - labels_.begin()) + 1;
    }
    long v = 0;
    const char* end = field.data() + field.size();
    if (field.size() <= 9 && std::from_chars(field.data(), end, v).ptr != end) v = 0;
    if (v < 1)
      throw input_error(file, line, column,
                        "rating " + quoted(field) + " is not a category 1, 2, ... (give the labels in order with --levels)");
    if (v > kMostCategories)
      throw input_error(file, line, column,
                        "category " + field + " is more than vornfit's " + std::to_string(kMostCategories) +
                            " categories");
    highest_ = std::max(highest_, static_cast<int>(v));
    return static_cast<int>(v);
  }

  std::vector<std::string> levels() const {
    if (!labels_.empty()) return labels_;
    std::vector<std::string> names;
    for (int j = 1; j <= highest_; ++j) names.push_back(std::to_string(j));
    return names;
  }

 private:
  std::vector<std::string> labels_;
  int highest_ = 0;
};

// The refusals that depend on the whole table.
void check_design(const Ratings& r) {
  if (r.cases == 0 && r.dropped.empty() && r.empty.empty())
    throw input_error(r.file, 0, "", "the file has no rows of ratings after its header");
  if (r.cases == 0 && r.dropped.empty())
    throw input_error(r.file, 0, "", "no row has any rating (" + std::to_string(r.empty.size()) + " rows without one)");
  if (r.cases == 0)
    throw input_error(r.file, 0, "", "no row has a rating from every rater (" + std::to_string(r.dropped.size()) + " rows with a missing rating)");
  if (r.NCAT() < 2)
    throw input_error(r.file, 0, "", "the ratings use only one category; the model needs at least 2");
}

// Turns the rows into cases as the CSV reader hands them over.
class CaseReader {
 public:
  CaseReader(const std::string& file, const RatingOptions& options, const CaseHandler& each_case)
      : options_(options), categories_(options.levels), each_case_(each_case) {
    r_.file = file;
  }

  void header(const CsvRow& header) {
    columns_ = rater_columns(r_.file, header, options_);
    names_ = header.fields;
    for (size_t k : columns_) r_.raters.push_back(names_[k]);
  }

  void row(const CsvRow& row) {
    pattern_.clear();
    long missing = 0;
    for (size_t k : columns_) {
      const std::string& field = row.fields[k];
      if (is_missing(field)) ++missing;
      pattern_.push_back(is_missing(field) ? 0 : categories_.category(field, r_.file, row.line, names_[k]));
    }
    if (missing == static_cast<long>(columns_.size())) {
      r_.empty.push_back(row.line);
    } else if (missing > 0 && options_.drop_incomplete) {
      r_.dropped.push_back(row.line);
    } else {
      ++r_.cases;
      r_.missing += missing;
      each_case_(row.line, pattern_);
    }
  }

  Ratings finish() {
    r_.levels = categories_.levels();
    check_design(r_);
    return std::move(r_);
  }

 private:
  const RatingOptions& options_;
  Categories categories_;
  const CaseHandler& each_case_;
  std::vector<size_t> columns_;
  std::vector<std::string> names_;
  std::vector<int> pattern_;  // of the row being read
  Ratings r_;
};

Ratings read_fed(const std::string& file, const RatingOptions& options, const CaseHandler& each_case,
                 const std::function<void(CsvReader&)>& feed) {
  CaseReader cases(file, options, each_case);
  CsvReader reader(
      file, options.separator, [&](const CsvRow& header) { cases.header(header); },
      [&](const CsvRow& row) { cases.row(row); });
  feed(reader);
  reader.finish();
  return cases.finish();
}

}  // namespace

Ratings read_ratings(const std::string& path, const RatingOptions& options, const CaseHandler& each_case) {
  return read_fed(path, options, each_case, [&](CsvReader& reader) {
    read_file_in_pieces(path, [&](std::string_view piece) { reader.feed(piece); });
  });
}

Ratings read_ratings(const std::string& file, std::string_view bytes, const RatingOptions& options,
                     const CaseHandler& each_case) {
  return read_fed(file, options, each_case, [&](CsvReader& reader) { reader.feed(bytes); });
}

}  // namespace vornfit
