// The readers: free-format statements and fixed fields, their line rules and
// their errors, which name the file, the line and the channel.
#include <gtest/gtest.h>

#include <vector>

#include "records/reader.h"
#include "records/run_error.h"

namespace vorn {
namespace {

// The name and channel given here are the ones the expected error texts below begin with.
InputFile file_of(std::string bytes) { return InputFile("DATA", 1, std::move(bytes)); }

// Reads n reals in one free-format statement, each starting at -1.
std::vector<double> free_reals(InputFile& in, size_t n) {
  // The -1 marks values the statement never assigned. The vector gets its full size first because
  // each target refers to an element, and growing it later would leave the targets dangling.
  std::vector<double> v(n, -1.0);
  std::vector<Target> t;
  for (double& x : v) t.emplace_back(x);
  read_free(in, t);
  return v;
}

std::vector<double> free_reals(const char* text, size_t n) {
  InputFile in = file_of(text);
  return free_reals(in, n);
}

TEST(FreeFormat, SeparatorsRepeatsAndEmptyValues) {
  using V = std::vector<double>;
  EXPECT_EQ(free_reals("3*2\r\n", 3), (V{2, 2, 2}));
  // An empty value between separators uses up a target but leaves it unchanged, so the second
  // stays at -1.
  EXPECT_EQ(free_reals("1,,3\r\n", 3), (V{1, -1, 3}));
  EXPECT_EQ(free_reals("1, ,3\r\n", 3), (V{1, -1, 3}));
  // The slash ends the statement at once: the remaining targets keep -1 and the second line is not
  // used to fill them.
  EXPECT_EQ(free_reals("5 /\r\n7 8\r\n", 3), (V{5, -1, -1}));
  // A repeat count with nothing after the star stands for that many empty values, so the 4 goes to
  // the third target.
  EXPECT_EQ(free_reals("2* 4\r\n", 3), (V{-1, -1, 4}));
  EXPECT_EQ(free_reals("1\t2,3 , 4\r\n", 4), (V{1, 2, 3, 4}));
  // D works like E as the exponent letter, and a sign alone also starts an exponent: 3.-1 is 3
  // times 10 to the -1, or 0.3.
  EXPECT_EQ(free_reals("1.5E2 -2d-1 3.-1 +.5\r\n", 4), (V{150, -0.2, 0.3, 0.5}));
}

TEST(FreeFormat, ValuesSpanLinesAndSurplusIsIgnored) {
  using V = std::vector<double>;
  EXPECT_EQ(free_reals("1 2 3 4 5 6 7\r\n", 6), (V{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(free_reals("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n", 6), (V{1, 2, 3, 4, 5, 6}));
  // Blank lines supply no values, not even empty ones, and the 99 after the sixth value is
  // ignored.
  EXPECT_EQ(free_reals("\r\n   \r\n1 2\r\n\r\n3 4 5\r\n6 99\r\n", 6), (V{1, 2, 3, 4, 5, 6}));
}

TEST(FreeFormat, EachStatementStartsOnANewLine) {
  InputFile in = file_of("1 2 3\r\n4\r\n");
  EXPECT_EQ(free_reals(in, 1), std::vector<double>{1});
  EXPECT_EQ(free_reals(in, 1), std::vector<double>{4});
  EXPECT_EQ(in.record(), 2);
}

TEST(FreeFormat, LineEnds) {
  // A lone line feed and a lone carriage return end a line too.
  EXPECT_EQ(free_reals("1\n2\n", 2), (std::vector<double>{1, 2}));
  // A last line without a line end still counts as a line.
  EXPECT_EQ(free_reals("1\r\n2", 2), (std::vector<double>{1, 2}));
  // The 9 belongs to the second line: the carriage return ends the first by itself, giving 1 and
  // 92.
  EXPECT_EQ(free_reals("1\r92\r\n", 2), (std::vector<double>{1, 92}));
}

TEST(FreeFormat, Integers) {
  InputFile in = file_of("-12 2147483647\r\n");
  int32_t a = 0, b = 0;
  read_free(in, {Target(a), Target(b)});
  EXPECT_EQ(a, -12);
  EXPECT_EQ(b, 2147483647);
}

// One faulty input for a statement of two values. The flag picks integer or real targets, since
// text such as 1.5 is wrong only for integers.
struct ErrorCase {
  const char* text;
  bool integer;
  int line;
  const char* says;
};

TEST(FreeFormat, ErrorsNameFileLineAndChannel) {
  const ErrorCase cases[] = {
      {"12x\r\n", false, 1,
       "DATA, line 1 (channel 1): \"12x\" is not a number"},
      {"12 x\r\n", false, 1,
       "DATA, line 1 (channel 1): \"x\" is not a number"},
      {"1\r\n0*5\r\n", false, 2,
       "DATA, line 2 (channel 1): \"0*5\" has a repeat count below 1"},
      {"1\r\n", false, 2,
       "DATA, line 2 (channel 1): end of file: another line is needed"},
      {"", false, 1,
       "DATA, line 1 (channel 1): end of file: another line is needed"},
      {"1.5\r\n1.5\r\n", true, 1,
       "DATA, line 1 (channel 1): \"1.5\" is not an integer"},
      {"2147483648\r\n2\r\n", true, 1,
       "DATA, line 1 (channel 1): \"2147483648\" is outside the range of a 32-bit integer"},
      {"1e400\r\n1\r\n", false, 1,
       "DATA, line 1 (channel 1): \"1e400\" is too large for a double-precision number"},
      {"1234567890123456789012345678901\r\n1\r\n", false, 1,
       "DATA, line 1 (channel 1): \"1234567890123456789012345678901\" is longer than 30 digits and signs"},
      {"nan\r\n1\r\n", false, 1,
       "DATA, line 1 (channel 1): \"nan\" is not a number"},
  };
  for (const ErrorCase& c : cases) {
    InputFile in = file_of(c.text);
    int32_t i1 = 0, i2 = 0;
    double r1 = 0, r2 = 0;
    try {
      if (c.integer) read_free(in, {Target(i1), Target(i2)});
      else read_free(in, {Target(r1), Target(r2)});
      // Reached only if the statement returned without throwing.
      ADD_FAILURE() << c.text << " was accepted";
    } catch (const RunError& e) {
      EXPECT_EQ(e.file(), "DATA");
      EXPECT_EQ(e.channel(), 1);
      EXPECT_EQ(e.record(), c.line) << c.text;
      EXPECT_EQ(std::string(e.what()), c.says);
    }
  }
}

// Blanks inside the four columns are dropped, so "1 2" reads as 12. Columns past the field are not
// looked at: "12345" gives 1234, and "    5" gives 0 because its digit is in column 5. The start
// value -99 shows that a blank field stores 0, where an empty free-format value would leave the
// target alone.
TEST(FixedFields, IntegerFieldsIgnoreBlanks) {
  static const Layout kI4("(I4)");
  struct Case {
    const char* line;
    int32_t value;
  } cases[] = {{"   2", 2}, {"1 2", 12}, {"", 0}, {"    ", 0}, {"  -3", -3}, {"12345", 1234}, {"    5", 0}};
  for (const Case& c : cases) {
    InputFile in("INPUT", 5, std::string(c.line) + "\r\n");
    int32_t v = -99;
    read_fixed(in, kI4, {Target(v)});
    EXPECT_EQ(v, c.value) << '"' << c.line << '"';
  }
  InputFile bad("INPUT", 5, "1.0\r\n");
  int32_t v = 0;
  EXPECT_THROW(read_fixed(bad, kI4, {Target(v)}), RunError);
}

// Without a decimal point the last two digits are decimals, so "15" is 0.15 and "15E2" is 0.15 *
// 100 = 15. A written point overrides this: "1.5-2" is 1.5 times 10 to the -2, or 0.015.
TEST(FixedFields, RealFieldsWithImpliedDecimals) {
  static const Layout kE("(E10.2)");
  struct Case {
    const char* line;
    double value;
  } cases[] = {{"2", 0.02},  {"2.", 2.0},     {"15", 0.15},     {"1.5", 1.5}, {"15E2", 15.0},
               {"1.5D2", 150}, {"1.5-2", 0.015}, {"", 0.0},       {"     -1.22", -1.22},
               {"1 5", 0.15}};
  for (const Case& c : cases) {
    InputFile in("INPUT", 5, std::string(c.line) + "\r\n");
    double v = -99;
    read_fixed(in, kE, {Target(v)});
    EXPECT_EQ(v, c.value) << '"' << c.line << '"';
  }
  InputFile bad("INPUT", 5, "1.5x\r\n");
  double v = 0;
  EXPECT_THROW(read_fixed(bad, kE, {Target(v)}), RunError);
}

TEST(FixedFields, TitleCells) {
  static const Layout kTitle("(20A4)");
  std::string line = "Carcinoma";
  std::string longline(80, 'x');
  for (const std::string& text : {line, longline}) {
    InputFile in("INPUT", 5, text + "\r\n");
    // The layout describes 20 fields but only 18 cells are passed, so 18 * 4 = 72 columns are
    // read.
    TextCell cells[18];
    std::vector<Target> t;
    for (TextCell& c : cells) t.emplace_back(c);
    read_fixed(in, kTitle, t);
    std::string shown;
    for (const TextCell& c : cells) {
      shown += std::string(c.c, 4);
      // Each cell is eight bytes wide: four characters from the line, then four blanks.
      EXPECT_EQ(std::string(c.c + 4, 4), "    ");
    }
    // The nine-letter title is padded with blanks to 72 characters, and the 80-character line is
    // cut to its first 72.
    EXPECT_EQ(shown, (text + std::string(72, ' ')).substr(0, 72));
  }
}

TEST(FixedFields, EndOfFileNamesTheMissingLine) {
  static const Layout kI4("(I4)");
  InputFile in("INPUT", 5, "1\r\n");
  int32_t v = 0;
  read_fixed(in, kI4, {Target(v)});
  try {
    read_fixed(in, kI4, {Target(v)});
    ADD_FAILURE();
  } catch (const RunError& e) {
    // The record number is that of the line that was needed, one past the last line in the file.
    EXPECT_EQ(e.record(), 2);
    EXPECT_EQ(std::string(e.what()), "INPUT, line 2 (channel 5): end of file: another line is needed");
  }
}

// Only a file that was missing says so; an empty file that existed needs
// another line.
TEST(FixedFields, EndOfAFileCreatedEmptySaysItWasMissing) {
  static const Layout kI4("(I4)");
  const struct {
    bool created;
    const char* error;
  } cases[] = {
      {true, "DATA, line 1 (channel 1): end of file: the file was missing and has been created empty"},
      {false, "DATA, line 1 (channel 1): end of file: another line is needed"},
  };
  for (const auto& c : cases) {
    // The contents are empty in both cases, so only the last argument can decide which message
    // appears.
    InputFile in("DATA", 1, "", c.created);
    int32_t v = 0;
    try {
      read_fixed(in, kI4, {Target(v)});
      ADD_FAILURE();
    } catch (const RunError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
}

}  // namespace
}  // namespace vorn
