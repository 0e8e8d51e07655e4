// The record writer: every field kind, the walk of a layout, reversion and
// the blank-filling rule, checked column for column.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "records/channels.h"
#include "records/number_format.h"
#include "records/run_error.h"

namespace vorn {
namespace {

// Writes one statement to a report file and returns its bytes with every
// line ending shown as '|'.
std::string lines_of(const char* layout, std::vector<Value> values) {
  // A new file for each call, so the bytes hold this one statement and nothing from an earlier
  // case.
  RecordFile f("OUTPUT", 2);
  f.write(Layout(layout), values);
  std::string s = f.bytes();
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Only the pair '\r' '\n' becomes '|'. A lone '\r' or '\n' is copied as it is and so breaks
    // the comparison, and the index test keeps s[i + 1] inside the string.
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
      out += '|';
      // Steps over the '\n'; the loop's own increment passes the '\r'.
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

struct FieldCase {
  // Becomes the test's name through edge_name, so within one suite two edges must differ in more
  // than punctuation: gtest refuses duplicate names.
  const char* edge;
  const char* layout;
  Value value;
  const char* expected;  // the line, without its end
};

// The three tables of cases below share this one fixture and its single test body.
class Field : public ::testing::TestWithParam<FieldCase> {};

// The case's edge as its name, its words joined by '_': ctest's names are
// then readable and the same in every build.
std::string edge_name(const ::testing::TestParamInfo<FieldCase>& info) {
  std::string name;
  // A run of other characters gives one '_', and none at the start: "binary value, not" becomes
  // binary_value_not, the comma and the blank after it sharing one.
  for (const char* c = info.param.edge; *c != '\0'; ++c)
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    else if (!name.empty() && name.back() != '_') name += '_';
  return name;
}

TEST_P(Field, RendersColumnForColumn) {
  const FieldCase& c = GetParam();
  // The added '|' also demands that the statement ends its line exactly once.
  EXPECT_EQ(lines_of(c.layout, {c.value}), std::string(c.expected) + "|") << c.edge;
}

const double kOneThird = 1.0 / 3.0;

// A number wider than its field is replaced by stars over the whole width. The most negative value
// needs 10 digits and a sign, so 11 columns just hold it.
INSTANTIATE_TEST_SUITE_P(
    Integers, Field,
    ::testing::Values(FieldCase{"right aligned", "(I5)", Value(7), "    7"},
                      FieldCase{"minus sign", "(I5)", Value(-12), "  -12"},
                      FieldCase{"too wide", "(I5)", Value(123456), "*****"},
                      FieldCase{"two digits in one column", "(I1)", Value(10), "*"},
                      FieldCase{"zero", "(I3)", Value(0), "  0"},
                      FieldCase{"most negative", "(I11)", Value(std::numeric_limits<int32_t>::min()),
                                "-2147483648"}),
    edge_name);

// Rounding works on the stored binary value: 0.125 and 0.25 are exact, hence true ties, while
// 1.005 is stored slightly below and gives 1.00. Digits past the sixteenth significant one print
// as 0 after the rounding: 0.7 to 17 decimals is 0.69999999999999996, and cutting it leaves
// 0.69999999999999990, where rounding straight to sixteen digits would give 0.7. The zero before
// the point is dropped only when the field lacks a column for it.
INSTANTIATE_TEST_SUITE_P(
    Fixed, Field,
    ::testing::Values(
        FieldCase{"tie away from zero", "(F5.2)", Value(0.125), " 0.13"},
        FieldCase{"negative tie away from zero", "(F5.2)", Value(-0.125), "-0.13"},
        FieldCase{"negative rounding to zero has no sign", "(F6.2)", Value(-0.004), "  0.00"},
        FieldCase{"no room for the leading zero", "(F4.3)", Value(0.5), ".500"},
        FieldCase{"leading zero when there is room", "(F5.3)", Value(0.5), "0.500"},
        FieldCase{"negative without leading zero", "(F5.3)", Value(-0.5), "-.500"},
        FieldCase{"negative with leading zero", "(F6.3)", Value(-0.5), "-0.500"},
        FieldCase{"no decimals keeps the point", "(F14.0)", Value(25.0), "           25."},
        FieldCase{"no decimals below one", "(F14.0)", Value(0.4), "            0."},
        FieldCase{"fills every column", "(F9.2)", Value(123456.789), "123456.79"},
        FieldCase{"one column short", "(F8.2)", Value(123456.789), "********"},
        FieldCase{"sixteen significant digits", "(F22.17)", Value(kOneThird), "   0.33333333333333330"},
        FieldCase{"rounded before cutting to sixteen digits", "(F22.17)", Value(0.7),
                  "   0.69999999999999990"},
        FieldCase{"binary value, not its shortest decimal", "(F4.1)", Value(0.25), " 0.3"},
        FieldCase{"binary value below the tie", "(F4.2)", Value(1.005), "1.00"},
        FieldCase{"large value beyond the fast path", "(F30.2)", Value(1e20),
                  "      100000000000000000000.00"},
        FieldCase{"many decimals beyond the fast path", "(F25.20)", Value(0.1),
                  "   0.10000000000000000000"},
        FieldCase{"negative zero", "(F6.2)", Value(-0.0), "  0.00"},
        FieldCase{"tiny value", "(F6.2)", Value(1e-300), "  0.00"},
        FieldCase{"infinity", "(F6.2)", Value(std::numeric_limits<double>::infinity()), "******"},
        FieldCase{"not a number", "(F6.2)", Value(std::nan("")), "******"},
        FieldCase{"integer under a real field", "(F10.8)", Value(3), "3.00000000"},
        FieldCase{"statement ends at the missing value", "(1X, I5, 5X, F16.8)", Value(7), "     7"}),
    edge_name);

// The mantissa lies from 0.1 up to 1, so 1.0 is 0.1E+01, and 9.9996 rounds up to 1.00 and is
// shifted to 0.100E+02. The exponent keeps four columns: 1.0e-120 is 0.1 times 10^-119, whose
// three digits push out the letter. For -1.0 in E8.3 even "-.100E+01" takes 9 columns, so stars
// appear.
INSTANTIATE_TEST_SUITE_P(
    Exponent, Field,
    ::testing::Values(FieldCase{"one", "(D16.9)", Value(1.0), " 0.100000000E+01"},
                      FieldCase{"negative fills the field", "(D16.9)", Value(-0.5), "-0.500000000E+00"},
                      FieldCase{"zero", "(D16.9)", Value(0.0), " 0.000000000E+00"},
                      FieldCase{"three-digit exponent has no letter", "(D16.9)", Value(1.0e-120),
                                " 0.100000000-119"},
                      FieldCase{"rounding carries into the exponent", "(E10.3)", Value(9.9996),
                                " 0.100E+02"},
                      FieldCase{"E and D render alike", "(E16.9)", Value(1.0), " 0.100000000E+01"},
                      FieldCase{"too narrow", "(E8.3)", Value(-1.0), "********"},
                      FieldCase{"largest double", "(E12.4)", Value(1.7976931348623157e308),
                                "  0.1798+309"},
                      FieldCase{"smallest subnormal", "(E12.4)", Value(4.9406564584124654e-324),
                                "  0.4941-323"}),
    edge_name);

TEST(Statement, ProgressLineColumns) {
  // The five blanks are 1X and four of padding from I5; the ten are 5X and five of padding, as
  // "12.50000000" fills 11 of 16 columns.
  EXPECT_EQ(lines_of("(1X, I5, 5X, F16.8)", {Value(7), Value(12.5)}),
            std::string(5, ' ') + "7" + std::string(10, ' ') + "12.50000000|");
}

TEST(Statement, RevertsToTheLastOutermostGroup) {
  std::vector<Value> v;
  for (int k = 1; k <= 15; ++k) v.push_back(Value(double(k)));
  std::string expected = " 1.00000000|";
  // 1X and F10.5 make 11 columns, so substr drops the '|' and the pieces join into one line.
  // Values 2 to 11 use up the group of ten; reversion then starts a new line at that group, not at
  // the F10.8, for 12 to 15.
  for (int k = 2; k <= 11; ++k) expected += lines_of("(1X, F10.5)", {Value(double(k))}).substr(0, 11);
  expected += "|";
  for (int k = 12; k <= 15; ++k) expected += lines_of("(1X, F10.5)", {Value(double(k))}).substr(0, 11);
  expected += "|";
  EXPECT_EQ(lines_of("(1X, F10.8, /, (10(1X, F10.5)))", v), expected);
}

TEST(Statement, RevertsToTheStartWithoutGroups) {
  // With no inner group the whole layout is repeated, each pass on a new line.
  EXPECT_EQ(lines_of("(I2)", {Value(1), Value(2), Value(3)}), " 1| 2| 3|");
}

TEST(Statement, EndsAtAValueItemWhenNoValuesRemain) {
  // The 7X and the text cells after the last value are never reached.
  EXPECT_EQ(lines_of("(I7, F10.3, 7X, 6A4)", {Value(1), Value(-2.0534)}), "      1    -2.053|");
}

TEST(Statement, LiteralsAfterTheLastValueAreStillWritten) {
  // The slash is still acted on, so the line it starts is ended empty.
  EXPECT_EQ(lines_of("(I2, \" end\", /, I2)", {Value(5)}), " 5 end||");
  // The second I2 finds no value and ends the statement, after the literal before it has been
  // written.
  EXPECT_EQ(lines_of("(I2, \" end\", I2)", {Value(5)}), " 5 end|");
  // Here the end of the layout, not a value item, ends the statement, again after the slash has
  // opened an empty line.
  EXPECT_EQ(lines_of("(I2, /)", {Value(5)}), " 5||");
}

TEST(Statement, SlashesAndEmptyLines) {
  // An empty literal writes no characters, yet the statement still ends its line.
  EXPECT_EQ(lines_of("(\"\")", {}), "|");
  EXPECT_EQ(lines_of("(/, \" Convergence not reached\")", {}), "| Convergence not reached|");
  // Two slashes leave one empty line between the texts, whether or not a comma parts them.
  EXPECT_EQ(lines_of("(\"a\", //, \"b\")", {}), "a||b|");
  EXPECT_EQ(lines_of("(\"a\", /, /, \"b\")", {}), "a||b|");
}

TEST(Statement, TrailingSkipsWriteNoBlanks) {
  // A skip only moves the position; its blanks appear once something is written beyond it, as in
  // the second case.
  EXPECT_EQ(lines_of("(\"ab\", 5X)", {}), "ab|");
  EXPECT_EQ(lines_of("(2X, \"ab\")", {}), "  ab|");
}

TEST(Statement, RepeatedGroupsAndLiterals) {
  EXPECT_EQ(lines_of("(30(\"-\"))", {}), std::string(30, '-') + "|");
  EXPECT_EQ(lines_of("(2X, \"------\", 3X, 62(\"-\"))", {}),
            "  ------   " + std::string(62, '-') + "|");
  // The repeat count 8 is an upper limit: the fourth I8 finds no value and ends the line without
  // padding.
  EXPECT_EQ(lines_of("(\"  Class\", 8I8)", {Value(1), Value(2), Value(3)}),
            "  Class       1       2       3|");
}

TEST(Statement, TextCells) {
  TextCell cells[19];
  for (int k = 0; k < 18; ++k) {
    // The A10 case below prints all of a cell, so every character needs a value, not just the
    // first four.
    for (char& ch : cells[k].c) ch = ' ';
    cells[k].c[0] = static_cast<char>('A' + k);
  }
  std::vector<Value> v;
  for (int k = 0; k < 18; ++k) v.push_back(Value(cells[k]));
  std::string title;
  for (int k = 0; k < 18; ++k) title += std::string(1, static_cast<char>('A' + k)) + "   ";
  // A4 takes the first four characters of a cell. The three blanks after the last letter are data,
  // so unlike those of a trailing skip they are written.
  EXPECT_EQ(lines_of("(\"T:\", 20A4)", v), "T:" + title + "|");
  // A field wider than the cell is filled on the left: two blanks, then the cell's eight
  // characters.
  EXPECT_EQ(lines_of("(A10)", {Value(cells[0])}), "  A       |");
}

TEST(Statement, PassWithoutAValueIsAWriteError) {
  RecordFile f("OUTPUT", 2);
  // Reversion could never use up the value, since no item of this layout takes one; the write has
  // to throw instead of repeating.
  EXPECT_THROW(f.write(Layout("(\"x\")"), {Value(1)}), RunError);
}

TEST(LayoutNotation, MalformedLayoutsAreRefused) {
  // In turn: no opening parenthesis, no closing one, an unknown letter, F without decimals, an
  // unclosed literal, a zero width and a zero repeat count.
  for (const char* bad : {"I5", "(I5", "(Q5)", "(F5)", "(\"open)", "(I0)", "(0(I2))"})
    EXPECT_THROW(Layout{bad}, std::invalid_argument) << bad;
}

// Both routes to the digits must agree: the 128-bit integer one that
// fixed_digits takes for moderate magnitudes and up to 18 decimals, and the
// exact expansion that serves every other value.
TEST(FixedDigits, FastAndExactRoutesAgree) {
  uint64_t state = 12345;
  auto next = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state;
  };
  for (int n = 0; n < 20000; ++n) {
    // The shift leaves 53 bits, which a double holds exactly, and the exponent runs from -70 to 9,
    // so v stays below 2^62.
    const double v = std::ldexp(static_cast<double>(next() >> 11), static_cast<int>(next() % 80) - 70);
    // From 0 to 18 decimals, the range in which the integer route can be taken.
    const int d = static_cast<int>(next() % 19);
    char fast[400], exact[400];
    const int lf = fixed_digits(v, d, fast);
    const int le = fixed_digits_by_expansion(v, d, exact);
    // Both functions return a length, and just that many characters are compared. On failure
    // hexfloat shows v exactly.
    ASSERT_EQ(std::string(fast, static_cast<size_t>(lf)), std::string(exact, static_cast<size_t>(le)))
        << std::hexfloat << v << " d=" << d;
  }
}

}  // namespace
}  // namespace vorn
