/*
 * Turns CSV text into rated cases, row by row, through callbacks from CsvReader. When the options
 * list no rater columns, the input is fed twice: ColumnSurvey first looks over the columns that
 * have no other role and refuses those like identifiers, then CaseReader reads the cases.
 * CaseReader finds its columns from the header, maps fields to numbers through Categories, hands
 * each case kept to the handler and adds up a Ratings, which its finish() completes and checks. A
 * handler may thus have received cases before a later row or the final check throws.
 */
#include "data/ratings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_set>

#include "base/design_limits.h"
#include "base/files.h"
#include "base/tool_error.h"

namespace vornfit {

// The match is exact and minds case: "na" is not missing, and is then judged as a rating or a
// value.
bool is_missing(const std::string& field) { return field.empty() || field == "NA" || field == "."; }

namespace {


std::optional<size_t> column_named(const std::string& file, const CsvRow& header, const std::string& option,
                                   const std::string& want) {
  // An empty name stands for an option not given and yields no column. Any other name either gives
  // the index of the one header field equal to it or throws, when there is none or more than one.
  if (want.empty() && option != "--columns") return std::nullopt;
  const std::vector<std::string>& names = header.fields;
  auto it = std::find(names.begin(), names.end(), want);
  if (it == names.end())
    throw input_error(file, header.line, "",
                      option + ": no column is named " + quoted(want) + " (the columns are " + listed(names) + ")");
  if (std::count(names.begin(), names.end(), want) > 1)
    throw input_error(file, header.line, "", "the header names " + quoted(want) + " twice; each column needs a name of its own");
  return static_cast<size_t>(it - names.begin());
}

// The columns that are no rater's: the identifier, the frequencies, the
// covariates and the group.
struct OtherColumns {
  std::optional<size_t> id, weights, group;
  std::vector<size_t> covariates;
  bool is_covariate(size_t k) const { return std::find(covariates.begin(), covariates.end(), k) != covariates.end(); }
  // An optional without a value equals no index, so an option that was not given holds no column.
  bool holds(size_t k) const { return id == k || weights == k || group == k || is_covariate(k); }
  // REQUIRES: holds(k). Whatever is not the identifier, the weights or the group is reported as a
  // covariate.
  std::string option_of(size_t k) const {
    return id == k ? "--id" : weights == k ? "--weights" : group == k ? "--group" : "--covariates";
  }
};

OtherColumns other_columns(const std::string& file, const CsvRow& header, const RatingOptions& o) {
  OtherColumns c{column_named(file, header, "--id", o.id), column_named(file, header, "--weights", o.weights), {}, {}};
  // The test of c.id comes first because two empty optionals compare equal: without it, giving
  // neither option would be refused.
  if (c.id && c.id == c.weights)
    throw input_error(file, header.line, "", "column " + quoted(o.id) + " is given to both --id and --weights");
  if (const std::optional<size_t> k = column_named(file, header, "--group", o.group)) {
    if (c.holds(*k)) throw input_error(file, header.line, "", "column " + quoted(o.group) + " is given to --group and to " + c.option_of(*k));
    c.group = k;
  }
  for (const std::string& name : o.covariates) {
    if (name.empty()) throw ToolError("--covariates: a column name is empty");
    // The dereference needs the test above: column_named returns no value for an empty name.
    const size_t k = *column_named(file, header, "--covariates", name);
    // Each covariate is checked against those already stored too, so one named twice is refused
    // here, with --covariates as both options.
    if (c.holds(k))
      throw input_error(file, header.line, "", "column " + quoted(name) + " is given to --covariates and to " + c.option_of(k));
    c.covariates.push_back(k);
  }
  return c;
}

// Indices of the rater columns in the header.
std::vector<size_t> rater_columns(const std::string& file, const CsvRow& header, const RatingOptions& o,
                                  const OtherColumns& others) {
  const std::vector<std::string>& names = header.fields;
  std::vector<size_t> chosen;
  // Without a list, the raters are the columns left over, in header order, and the loop after this
  // one does nothing. With a list, its own order counts: for a header a,b,c and the list c,a the
  // result is 2, 0, and ratings stand in the patterns in that order.
  if (o.columns.empty()) {
    for (size_t k = 0; k < names.size(); ++k)
      if (!others.holds(k)) chosen.push_back(k);
  }
  for (const std::string& want : o.columns) {
    auto it = std::find(names.begin(), names.end(), want);
    if (it == names.end())
      throw input_error(file, header.line, "", "no column is named " + quoted(want) + " (the columns are " + listed(names) + ")");
    const size_t k = static_cast<size_t>(it - names.begin());
    if (std::find(chosen.begin(), chosen.end(), k) != chosen.end())
      throw input_error(file, header.line, "", "column " + quoted(want) + " is chosen twice");
    if (others.holds(k))
      throw input_error(file, header.line, "",
                        "column " + quoted(want) + " is given to --columns and to " + others.option_of(k));
    chosen.push_back(k);
  }
  // The limit first, and the names counted by a sort: a header of a
  // million columns is refused at once.
  if (chosen.size() > static_cast<size_t>(kMostRaters))
    throw input_error(file, header.line, names[chosen[kMostRaters]],
                      std::to_string(chosen.size()) + " raters, more than vornfit's " + std::to_string(kMostRaters));
  // A copy is sorted, since the indices in `chosen` refer to the header's own order. Only the
  // names of raters are looked up in it.
  std::vector<std::string> sorted(names);
  std::sort(sorted.begin(), sorted.end());
  for (size_t k : chosen)
    if (const auto [a, b] = std::equal_range(sorted.begin(), sorted.end(), names[k]); b - a > 1)
      throw input_error(file, header.line, "", "the header names " + quoted(names[k]) + " twice; each column needs a name of its own");
  return chosen;
}

// A header of one field that holds spaces or bars is a file of another
// separator, read as one column.
void check_separator(const std::string& file, const CsvRow& header) {
  if (header.fields.size() != 1) return;
  const std::string& h = header.fields[0];
  // Bars are looked for before spaces, as a header such as "a | b" holds both. With neither, the
  // file is accepted as one of a single column.
  const char* hint = h.find('|') != std::string::npos   ? "bars need --sep '|'"
                     : h.find(' ') != std::string::npos ? "spaces need --sep space"
                                                        : nullptr;
  if (hint != nullptr)
    throw input_error(file, header.line, "", "the header is one column " + quoted(h) + "; fields separated by " + hint);
}

// A row's frequency: a whole number of cases, 0 or more.
long frequency(const std::string& field, const std::string& file, int line, const std::string& column) {
  long v = -1;
  const char* end = field.data() + field.size();
  // from_chars must use up the whole field: "12a" stops at the a and "1.5" at the point, and both
  // are refused. "-3" is read in full and refused by its sign below. Nine digits at most,
  // 999999999, fit a long of 32 bits.
  if (field.empty() || field.size() > 9 || std::from_chars(field.data(), end, v).ptr != end) v = -1;
  if (v < 0)
    throw input_error(file, line, column,
                      "frequency " + quoted(field) + " is not a whole number of cases 0, 1, 2, ...");
  return v;
}

// Refuses, before any case is read, a column taken as a rater by default
// that looks like an identifier: the distinct values of each such column,
// counted up to one past vornfit's categories, so that memory stays small.
class ColumnSurvey {
 public:
  ColumnSurvey(const std::string& file, const RatingOptions& options) : file_(file), options_(options) {}

  void header(const CsvRow& header) {
    check_separator(file_, header);
    names_ = header.fields;
    line_ = header.line;
    const OtherColumns others = other_columns(file_, header, options_);
    for (size_t k = 0; k < names_.size(); ++k)
      if (!others.holds(k)) columns_.push_back({k, {}, 0});
    // No value is counted yet, so a column can only be refused by its name here, before the first
    // row is looked at.
    for (const Column& c : columns_) refuse_if_identifier(c);
  }

  void row(const CsvRow& row) {
    for (Column& c : columns_) {
      const std::string& field = row.fields[c.k];
      // Missing fields count neither as values nor as distinct ones, so a column with gaps whose
      // given values all differ is still recognised.
      if (is_missing(field)) continue;
      ++c.values;
      // The set stops at kMostCategories + 1 entries, which is enough to show that there are too
      // many. A smaller set is exact, as the comparison of distinct with values in
      // identifier_reason needs.
      if (c.distinct.size() <= static_cast<size_t>(kMostCategories)) c.distinct.insert(field);
    }
  }

  // To be called after the last row, when the counts are complete; of several such columns the
  // first in the header is named.
  void finish() {
    for (const Column& c : columns_) refuse_if_identifier(c);
  }

 private:
  struct Column {
    size_t k;
    std::unordered_set<std::string> distinct;
    long values;
  };

  void refuse_if_identifier(const Column& c) const {
    const std::string reason = identifier_reason(names_[c.k], static_cast<long>(c.distinct.size()), c.values);
    if (reason.empty()) return;
    const std::string& name = names_[c.k];
    const std::string fix = name.empty() ? "--columns lists the raters"
                                         : "--id " + csv_field(name) + " carries it into the cases, --columns lists the raters";
    throw input_error(file_, line_, "",
                      (name.empty() ? "column " + std::to_string(c.k + 1) + " has no name"
                                    : "column " + quoted(name) + " looks like an identifier") +
                          " (" + reason + "), not a rater; " + fix);
  }

  // Both are references, so the file name and the options must outlive the survey.
  const std::string& file_;
  const RatingOptions& options_;
  std::vector<std::string> names_;
  int line_ = 0;
  std::vector<Column> columns_;
};

// Turns ratings into category numbers: by the labels when they are given,
// else as the integers 1, 2, ..., of which there are as many as the highest
// one seen.
class Categories {
 public:
  explicit Categories(std::vector<std::string> labels) : labels_(std::move(labels)) {
    if (labels_.size() > static_cast<size_t>(kMostCategories))
      throw ToolError("--levels: " + std::to_string(labels_.size()) + " levels, more than vornfit's " +
                      std::to_string(kMostCategories) + " categories");
    // The number of labels has been limited above, so comparing each with all the others stays
    // cheap.
    for (const std::string& label : labels_)
      if (std::count(labels_.begin(), labels_.end(), label) > 1)
        throw ToolError("--levels: the level " + quoted(label) + " is given twice");
  }

  // Throws, naming the file, line and column, for a rating that is no category.
  int category(const std::string& field, const std::string& file, int line, const std::string& column) {
    // With labels, the field's exact text decides and its place gives the number: for the levels
    // low, mid, high the rating "mid" is 2, while "2" is refused.
    if (!labels_.empty()) {
      auto it = std::find(labels_.begin(), labels_.end(), field);
      if (it == labels_.end())
        throw input_error(file, line, column, "rating " + quoted(field) + " is not one of the levels " + listed(labels_));
      return static_cast<int>(it - labels_.begin()) + 1;
    }
    long v = 0;
    const char* end = field.data() + field.size();
    // v stays 0 for a field of more than nine characters, and goes back to 0 when something
    // follows the digits, as in "3.0"; both are then refused below as no category. "03" is read as
    // 3.
    if (field.size() <= 9 && std::from_chars(field.data(), end, v).ptr != end) v = 0;
    if (v < 1)
      throw input_error(file, line, column,
                        "rating " + quoted(field) + " is not a category 1, 2, ... (give the labels in order with --levels)");
    if (v > kMostCategories)
      throw input_error(file, line, column,
                        "category " + field + " is more than vornfit's " + std::to_string(kMostCategories) +
                            " categories");
    // This happens while the row is being read, so a rating in a row that is then dropped as
    // incomplete also raises the number of categories.
    highest_ = std::max(highest_, static_cast<int>(v));
    return static_cast<int>(v);
  }

  // Without labels the levels have no gaps: ratings of 1, 2 and 5 alone give five levels, 3 and 4
  // among them. Complete only after the last row.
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
  // The three tests for no cases go from the broadest to the narrowest, each relying on those
  // above not having thrown. When some rows were empty and others dropped, the third speaks and
  // counts the dropped ones only.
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
    check_separator(r_.file, header);
    // The other roles are settled first because rater_columns leaves them out or refuses them.
    // row() uses all that is set here, so the header must come before any row.
    others_ = other_columns(r_.file, header, options_);
    columns_ = rater_columns(r_.file, header, options_, others_);
    names_ = header.fields;
    for (size_t k : columns_) r_.raters.push_back(names_[k]);
    r_.id = options_.id;
    r_.weights = options_.weights;
  }

  void row(const CsvRow& row) {
    const long weight =
        others_.weights ? frequency(row.fields[*others_.weights], r_.file, row.line, names_[*others_.weights]) : 1;
    // With an empty string that lasts, `id` can be a reference whether or not there is an
    // identifier column.
    static const std::string kNoId;
    const std::string& id = others_.id ? row.fields[*others_.id] : kNoId;
    covariates_.clear();
    for (size_t k : others_.covariates) covariates_.push_back(row.fields[k]);
    pattern_.clear();
    long missing = 0;
    for (size_t k : columns_) {
      const std::string& field = row.fields[k];
      if (is_missing(field)) ++missing;
      // Every rating is converted before the row is classed, so one that is no category throws
      // even in a row that would have been dropped. A missing one becomes 0, which no category
      // has.
      pattern_.push_back(is_missing(field) ? 0 : categories_.category(field, r_.file, row.line, names_[k]));
    }
    // Rows without any rating are set apart first, whatever drop_incomplete says. A row with some
    // missing is dropped only under that option; otherwise it is kept with its zeros.
    if (missing == static_cast<long>(columns_.size())) {
      r_.empty.push_back(row.line);
    } else if (missing > 0 && options_.drop_incomplete) {
      r_.dropped.push_back(row.line);
    } else {
      // The engine counts cases in 32 bits.
      if (r_.cases + weight > std::numeric_limits<int32_t>::max())
        throw input_error(r_.file, row.line, names_[*others_.weights],
                          "the frequencies add up to more than " +
                              std::to_string(std::numeric_limits<int32_t>::max()) + " cases");
      // Rows, cases and missing ratings are counted differently: a row of weight 3 with two
      // ratings missing adds 1, 3 and 6. A row of weight 0 adds to the rows only, but is still
      // handed over.
      ++r_.rows;
      r_.cases += weight;
      r_.missing += missing * weight;
      each_case_({row.line, pattern_, weight, id, covariates_, others_.group ? row.fields[*others_.group] : kNoGroup});
    }
  }

  Ratings finish() {
    // The levels wait until now because, without labels, they depend on the highest rating of all
    // rows. The result is moved out, so this is called once.
    r_.levels = categories_.levels();
    check_design(r_);
    return std::move(r_);
  }

 private:
  const RatingOptions& options_;
  Categories categories_;
  // A reference: the handler must last until the final row has been read.
  const CaseHandler& each_case_;
  OtherColumns others_;
  std::vector<size_t> columns_;
  std::vector<std::string> names_;
  std::vector<int> pattern_;  // of the row being read
  std::vector<std::string> covariates_;
  Ratings r_;
};

Ratings read_fed(const std::string& file, const RatingOptions& options, const CaseHandler& each_case,
                 const std::function<void(CsvReader&)>& feed) {
  // Columns taken by default are looked at whole first: an identifier is
  // refused as such before its values are refused as ratings.
  if (options.columns.empty()) {
    ColumnSurvey survey(file, options);
    CsvReader reader(
        file, options.separator, [&](const CsvRow& header) { survey.header(header); },
        [&](const CsvRow& row) { survey.row(row); });
    // `feed` is called again below for the cases, so it must hand over the whole input from its
    // start at each call.
    feed(reader);
    // The reader is finished before the survey, so that the survey judges all the rows it will be
    // given.
    reader.finish();
    survey.finish();
  }
  CaseReader cases(file, options, each_case);
  CsvReader reader(
      file, options.separator, [&](const CsvRow& header) { cases.header(header); },
      [&](const CsvRow& row) { cases.row(row); });
  feed(reader);
  reader.finish();
  return cases.finish();
}

bool id_like_name(const std::string& name) {
  // "subjectID", "caseId": a capital I after a lower-case letter.
  const size_t n = name.size();
  // Needs a lower-case letter before the ending, so "patientId" matches but "COVID" does not; n >
  // 2 keeps name[n - 3] within the name.
  if (n > 2 && (name.compare(n - 2, 2, "ID") == 0 || name.compare(n - 2, 2, "Id") == 0) &&
      std::islower(static_cast<unsigned char>(name[n - 3])))
    return true;
  // "id", "case_id", "id.1", "ID": a word of its own.
  std::string word;
  // Runs one step past the end, so that the last word is compared too: in "case_id" the underscore
  // ends "case" and the end of the name ends "id". "grid" is one word and does not match.
  for (size_t k = 0; k <= n; ++k) {
    if (k < n && std::isalnum(static_cast<unsigned char>(name[k]))) {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(name[k])));
    } else {
      if (word == "id") return true;
      word.clear();
    }
  }
  return false;
}

}  // namespace

std::string identifier_reason(const std::string& name, long distinct, long values) {
  constexpr long kFewestDistinct = 10;  // below it, a short scale can give each case its own rating
  if (name.empty()) return "as R's write.csv writes row names";
  if (id_like_name(name)) return "by its name";
  if (distinct > kMostCategories)
    return "more than " + std::to_string(kMostCategories) + " distinct values";
  // Comes after the test for too many distinct values, because a count cut short by the survey
  // must not reach this comparison. Nine values that all differ do not meet it, ten do.
  if (values >= kFewestDistinct && distinct == values) return "its " + std::to_string(values) + " values all differ";
  return "";
}

Ratings read_ratings(const std::string& path, const RatingOptions& options, const CaseHandler& each_case) {
  // The file is read anew at each call of this function, and so twice when the raters are taken by
  // default; its pieces go straight to the reader.
  return read_fed(path, options, each_case, [&](CsvReader& reader) {
    read_file_in_pieces(path, [&](std::string_view piece) { reader.feed(piece); });
  });
}

Ratings read_ratings(const std::string& file, std::string_view bytes, const RatingOptions& options,
                     const CaseHandler& each_case) {
  return read_fed(file, options, each_case, [&](CsvReader& reader) { reader.feed(bytes); });
}

}  // namespace vornfit
