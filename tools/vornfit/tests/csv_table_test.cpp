#include "base/csv_table.h"

#include <gtest/gtest.h>

#include "test_files.h"


namespace vornfit {
namespace {

TEST(CsvTable, ReadsQuotedFieldsLineEndsAndByteOrderMark) {
  const CsvTable t = parse_csv("r.csv", "\xEF\xBB\xBFid,\"rater, first\",B\r\n1, 2 ,\"3\"\r\n\r\n2,\"a \"\"b\"\"\",4");
  EXPECT_EQ(t.header.fields, (std::vector<std::string>{"id", "rater, first", "B"}));
  ASSERT_EQ(t.rows.size(), 2u);
  EXPECT_EQ(t.rows[0].fields, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(t.rows[0].line, 2);
  EXPECT_EQ(t.rows[1].fields, (std::vector<std::string>{"2", "a \"b\"", "4"}));
  EXPECT_EQ(t.rows[1].line, 4);  // the blank line 3 holds no row
}

TEST(CsvTable, RefusesMalformedFilesAtTheirLine) {
  const struct {
    const char* bytes;
    const char* error;
  } cases[] = {
      {"", "r.csv: the file is empty; it needs a header row of column names"},
      {"A,B\n1,2\n3\n", "r.csv:3: the row has 1 fields, the header 2"},
      {"A,B\n1,2,\n", "r.csv:2: the row has 3 fields, the header 2"},
      {"A,B\n1,\"2\"x\n", "r.csv:2: column B: a stray quote: a field that holds a quote must be quoted whole, the "
                         "quote doubled (\"say \"\"no\"\"\")"},
      {"A,B,C\n1,2\"x,3\n", "r.csv:2: column B: a stray quote: a field that holds a quote must be quoted whole, the "
                          "quote doubled (\"say \"\"no\"\"\")"},
      {"A,B\"\n", "r.csv:1: column 2: a stray quote: a field that holds a quote must be quoted whole, the quote "
                   "doubled (\"say \"\"no\"\"\")"},
      {"A,B\n1,\"2\n", "r.csv:2: column B: a quoted field is not closed at the end of the file (an unbalanced quote)"},
      {"A,B\xff\n1\n", "r.csv:2: the row has 1 fields, the header 2"},
  };
  for (const auto& c : cases) EXPECT_EQ(testing::error_of([&] { parse_csv("r.csv", c.bytes); }), c.error) << c.bytes;
}

// The header decides; a separator inside quotes or in later rows does not.
TEST(CsvTable, FindsTheSeparatorFromTheHeader) {
  const struct {
    const char* bytes;
    char separator;
  } cases[] = {
      {"A,B,C\n1,2,3\n", ','},
      {"A;B;C\n1;2;3\n", ';'},
      {"A\tB\tC\n1\t2\t3\n", '\t'},
      {"\xEF\xBB\xBF\"x;y\",B\n1;2;3;4,5\n", ','},
      {"A;B,C;D\n", ';'},
      {"A,B;C,D\n", ','},  // a tie: the comma
      {"A\n1;2\n", ','},
  };
  for (const auto& c : cases) EXPECT_EQ(header_separator(c.bytes), c.separator) << c.bytes;
  const CsvTable t = parse_csv("r.csv", "A;\"B;C\"\n1;2\n", kSeparatorFromHeader);
  EXPECT_EQ(t.header.fields, (std::vector<std::string>{"A", "B;C"}));
  EXPECT_EQ(t.rows[0].fields, (std::vector<std::string>{"1", "2"}));
}

// Fed in pieces of any size, the reader sees the rows and the faults, at
// their lines, that it sees in the whole bytes: a piece may end within the
// byte-order mark, a quoted field, a CR LF or the header that decides the
// separator.
TEST(CsvTable, PiecesOfAnySizeReadAsTheWhole) {
  const struct {
    const char* bytes;
    char separator;
  } cases[] = {
      {"\xEF\xBB\xBFid;\"rater; first\";B\r\n1; 2 ;\"3\"\r\n\r\n2;\"a \"\"b\r\nc\"\"\";4", kSeparatorFromHeader},
      {"A\tB\n1\t2\n3\t4\n", kSeparatorFromHeader},
      {"A,B\n1,2\n3\n", ','},
      {"A,B\n1,\"2\"x\n", ','},
      {"A,B\n1,\"2\n", ','},
      {"  A \t B  C\r\n 1   \"x  y\"  3 \r\n\t\n2 \"a\n b  c\" 4\n", ' '},
  };
  // Each row as "line:field|field", or the error at its end.
  const auto rows_read = [](const std::string& bytes, char separator, size_t piece) {
    std::string seen;
    const auto add = [&](const CsvRow& row) {
      seen += std::to_string(row.line) + ":";
      for (const std::string& f : row.fields) seen += f + "|";
      seen += "\n";
    };
    seen += testing::error_of([&] {
      CsvReader reader("r.csv", separator, add, add);
      for (size_t k = 0; k < bytes.size(); k += piece) reader.feed(std::string_view(bytes).substr(k, piece));
      reader.finish();
    });
    return seen;
  };
  for (const auto& c : cases) {
    const std::string whole = rows_read(c.bytes, c.separator, std::string::npos);
    for (size_t piece = 1; piece <= 7; ++piece)
      EXPECT_EQ(rows_read(c.bytes, c.separator, piece), whole) << c.bytes << " in pieces of " << piece;
  }
  EXPECT_EQ(rows_read(cases[0].bytes, cases[0].separator, std::string::npos),
            "1:id|rater; first|B|\n2:1|2|3|\n5:2|a \"b\r\nc\"|4|\n");
  // Columns aligned by blanks: a run of them is one separator, none at a
  // line's ends; inside quotes they stay.
  EXPECT_EQ(rows_read(cases[5].bytes, cases[5].separator, std::string::npos),
            "1:A|B|C|\n2:1|x  y|3|\n5:2|a\n b  c|4|\n");
}

TEST(CsvTable, ListsOfNamesKeepTheCommasInQuotes) {
  EXPECT_EQ(csv_list("--columns", "A,\"Smith, J\",C"), (std::vector<std::string>{"A", "Smith, J", "C"}));
  EXPECT_EQ(csv_list("--columns", "A"), (std::vector<std::string>{"A"}));
}

}  // namespace
}  // namespace vornfit

namespace vornfit {
namespace {

// A message stays one line of text: control characters and bytes that are
// not UTF-8 are escaped, UTF-8 text is kept.
TEST(InputError, EscapesWhatIsNotText) {
  const struct {
    const char* column;
    const char* field;
    const char* shown;
  } cases[] = {
      {"B", "caf\xc3\xa9", "r.csv:2: column B: \"caf\xc3\xa9\" is not a category"},
      {"B\xff", "x\ny", "r.csv:2: column B\\xff: \"x\\ny\" is not a category"},
      {"B", "\xc3(\xe2\x82", "r.csv:2: column B: \"\\xc3(\\xe2\\x82\" is not a category"},
      {"B", "\xc0\xaf\xed\xa0\x80", "r.csv:2: column B: \"\\xc0\\xaf\\xed\\xa0\\x80\" is not a category"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(std::string(input_error("r.csv", 2, c.column, "\"" + std::string(c.field) + "\" is not a category").what()),
              c.shown);
}

}  // namespace
}  // namespace vornfit
