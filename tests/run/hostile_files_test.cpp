// Hostile input files: whatever INPUT, DATA and START hold, a run ends either
// normally with complete files or with one message naming the file, the line
// and the channel and saying what was wrong, leaving no report and the
// earlier START as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "run/driver.h"

namespace vorn {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

// The lines of a file of the small design in tests/run/hostile/small: 2
// classes, 2 categories, 3 items, the full table one frequency per line, and
// NPARM = 4 + 3 + 3 = 10 start values, on lines 24 to 33 of INPUT and in
// START. A MAXEV of 30 keeps every normal end quick.
Lines fixture_lines(const char* name) {
  std::ifstream in(std::filesystem::path(__FILE__).parent_path() / "hostile" / "small" / name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string text = bytes.str();
  Lines lines;
  for (size_t pos = 0, end; (end = text.find("\r\n", pos)) != std::string::npos; pos = end + 2)
    lines.push_back(text.substr(pos, end - pos));
  return lines;
}

Lines input_lines() { return fixture_lines("INPUT"); }
Lines data_lines() { return fixture_lines("DATA"); }
Lines start_lines() { return fixture_lines("START"); }

// The same design with its start values in START (KSTART = 1).
Lines start_input_lines() {
  Lines l = input_lines();
  l[2] = "   1";
  l.resize(23);
  return l;
}

// The same design with the data as a list of four patterns (KDATA = 1).
Lines pattern_input_lines() {
  Lines l = input_lines();
  l[6] = "   1";
  return l;
}
Lines pattern_lines() { return {"4", "1 1 1 20", "1 2 2 5", "2 2 1 7", "2 2 2 30"}; }

std::string text_of(const Lines& lines, size_t count, const std::string& end = "\r\n") {
  std::string s;
  for (size_t k = 0; k < count && k < lines.size(); ++k) s += lines[k] + end;
  return s;
}
std::string text_of(const Lines& lines) { return text_of(lines, lines.size()); }

Lines with_line(Lines lines, size_t number, const std::string& text) {
  lines[number - 1] = text;
  return lines;
}

struct Files {
  std::string input, data, start;
};

// The small design with one line of INPUT replaced.
Files with_input_line(size_t number, const std::string& text) {
  return {text_of(with_line(input_lines(), number, text)), text_of(data_lines()), ""};
}
Files from_start(const std::string& start) { return {text_of(start_input_lines()), text_of(data_lines()), start}; }
Files pattern_list(const std::string& data) { return {text_of(pattern_input_lines()), data, ""}; }

struct Ending {
  int status = 0;
  std::string message;
  std::string output, start, console;
  int32_t evaluations = 0;
};

// One run in memory. The ends themselves are checked here: a normal end has
// a report and a start-value file, a failed one has neither a report nor a
// changed START.
Ending run(const Files& f) {
  MemoryFiles files;
  files.files["INPUT"] = f.input;
  files.files["DATA"] = f.data;
  files.files["START"] = f.start;
  auto st = std::make_unique<RunState>();
  const RunOutcome end = run_vorn(*st, files, nullptr);
  Ending e{end.status, end.error, files.files["OUTPUT"], files.files["START"], st->io.console.bytes(), st->NEVAL};
  if (e.status == 0) {
    EXPECT_EQ(e.output.rfind("VORN -- Ostervane\r\n", 0), 0u);
    EXPECT_EQ(std::count(e.start.begin(), e.start.end(), '\n'), st->NPARM);
  } else {
    EXPECT_EQ(e.output, "") << "a failed run wrote a report";
    EXPECT_EQ(e.start, f.start) << "a failed run changed START";
  }
  return e;
}

struct Case {
  std::string name;
  Files files;
  int status;
  std::string message;  // for status 1
};

const std::string kEnd = "end of file: another line is needed";

// Every truncation of each file at a line end, from the empty file on: the
// run stops at the first line that is missing.
std::vector<Case> truncations() {
  std::vector<Case> cases;
  const Lines in = input_lines();
  for (size_t k = 0; k < in.size(); ++k)
    cases.push_back({"INPUT cut after line " + std::to_string(k), {text_of(in, k), text_of(data_lines()), ""}, 1,
                     "INPUT, line " + std::to_string(k + 1) + " (channel 5): " + kEnd});
  const Lines data = data_lines();
  for (size_t k = 0; k < data.size(); ++k)
    cases.push_back({"DATA cut after line " + std::to_string(k), {text_of(in), text_of(data, k), ""}, 1,
                     "DATA, line " + std::to_string(k + 1) + " (channel 1): " + kEnd});
  const Lines start = start_lines();
  for (size_t k = 0; k < start.size(); ++k)
    cases.push_back({"START cut after line " + std::to_string(k), from_start(text_of(start, k)), 1,
                     "START, line " + std::to_string(k + 1) + " (channel 3): " + kEnd});
  return cases;
}

// The texts that break number readers, in every kind of field the files have.
std::vector<Case> awkward_numbers() {
  struct Field {
    const char* kind;
    Files (*with)(const std::string& text);
    const char* file_line;  // the message's head
  };
  static const Field fields[] = {
      {"(20A4) title", [](const std::string& t) { return with_input_line(1, t); }, ""},
      {"free-format integer MAXEV", [](const std::string& t) { return with_input_line(2, t); },
       "INPUT, line 2 (channel 5): "},
      {"(I4) NCLASS", [](const std::string& t) { return with_input_line(4, t); },
       "INPUT, line 4 (channel 5): "},
      {"(E10.2) start value", [](const std::string& t) { return with_input_line(24, t); },
       "INPUT, line 24 (channel 5): "},
      {"free-format real frequency", [](const std::string& t) {
         return Files{text_of(input_lines()), text_of(with_line(data_lines(), 1, t)), ""};
       }, "DATA, line 1 (channel 1): "},
      {"free-format integer pattern count", [](const std::string& t) {
         return pattern_list(text_of(with_line(pattern_lines(), 1, t)));
       }, "DATA, line 1 (channel 1): "},
      {"free-format integer category", [](const std::string& t) {
         return pattern_list(text_of(with_line(pattern_lines(), 2, t + " 1 1 20")));
       }, "DATA, line 2 (channel 1): "},
      {"free-format real START value", [](const std::string& t) {
         return from_start(text_of(with_line(start_lines(), 1, t)));
       }, "START, line 1 (channel 3): "},
  };
  // What each field kind makes of each text: a status and, for 1, the problem.
  struct Expect {
    int status;
    const char* problem;
  };
  static const char* texts[] = {"nan", "inf", "1e400", "-0", "2147483648", "99999999999"};
  static const Expect expect[8][6] = {
      // The title is text, whatever it holds.
      {{0, ""}, {0, ""}, {0, ""}, {0, ""}, {0, ""}, {0, ""}},
      // MAXEV: -0 is a limit of 0, which ends the run after one evaluation.
      {{1, "\"nan\" is not an integer"}, {1, "\"inf\" is not an integer"}, {1, "\"1e400\" is not an integer"},
       {0, ""}, {1, "\"2147483648\" is outside the range of a 32-bit integer"},
       {1, "\"99999999999\" is outside the range of a 32-bit integer"}},
      // (I4) reads columns 1 to 4 only.
      {{1, "\"nan\" is not an integer (field \"nan \")"}, {1, "\"inf\" is not an integer (field \"inf \")"},
       {1, "\"1e40\" is not an integer (field \"1e40\")"}, {1, "NCLASS = 0 is outside 1 to 9"},
       {1, "NCLASS = 2147 is outside 1 to 9"}, {1, "NCLASS = 9999 is outside 1 to 9"}},
      // (E10.2) reads columns 1 to 10, a number without a point with two decimals.
      {{1, "\"nan\" is not a number (field \"nan       \")"}, {1, "\"inf\" is not a number (field \"inf       \")"},
       {1, "\"1e400\" is too large for a double-precision number (field \"1e400     \")"}, {0, ""}, {0, ""},
       {0, ""}},
      {{1, "\"nan\" is not a number"}, {1, "\"inf\" is not a number"},
       {1, "\"1e400\" is too large for a double-precision number"}, {0, ""}, {0, ""}, {0, ""}},
      // A pattern count of 0 leaves no cases.
      {{1, "\"nan\" is not an integer"}, {1, "\"inf\" is not an integer"}, {1, "\"1e400\" is not an integer"},
       {1, "the frequencies sum to 0"}, {1, "\"2147483648\" is outside the range of a 32-bit integer"},
       {1, "\"99999999999\" is outside the range of a 32-bit integer"}},
      {{1, "\"nan\" is not an integer"}, {1, "\"inf\" is not an integer"}, {1, "\"1e400\" is not an integer"},
       {1, "pattern 1 gives item 1 the category 0, outside 1 to 2"},
       {1, "\"2147483648\" is outside the range of a 32-bit integer"},
       {1, "\"99999999999\" is outside the range of a 32-bit integer"}},
      {{1, "\"nan\" is not a number"}, {1, "\"inf\" is not a number"},
       {1, "\"1e400\" is too large for a double-precision number"}, {0, ""}, {0, ""}, {0, ""}},
  };
  std::vector<Case> cases;
  for (size_t f = 0; f < 8; ++f)
    for (size_t t = 0; t < 6; ++t) {
      const Expect& e = expect[f][t];
      cases.push_back({std::string(texts[t]) + " as " + fields[f].kind, fields[f].with(texts[t]), e.status,
                       e.status == 0 ? "" : fields[f].file_line + std::string(e.problem)});
    }
  return cases;
}

const std::string kByteOrderMark = "\xEF\xBB\xBF";
const std::string kMarkProblem =
    "a UTF-8 byte-order mark (bytes EF BB BF) stands where a number is expected; the file must be saved "
    "without it";

std::vector<Case> damaged_files() {
  const std::string data = text_of(data_lines());
  const std::string megabyte(1 << 20, '1');
  return {
      {"binary DATA", {text_of(input_lines()), "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s, ""}, 1,
       "DATA, line 1 (channel 1): \"\\x89PNG\" is not a number"},
      {"binary INPUT", {"\x7f" "ELF\x02\x01\x01\0\0\0\r\n\x03\0>\0\x01\0\0\0"s, data, ""}, 1,
       "INPUT, line 2 (channel 5): \"\\x03\\x00>\\x00\\x01\\x00\\x00\\x00\" is not an integer"},
      {"NUL byte in a frequency", {text_of(input_lines()), "20 5\0 4"s, ""}, 1,
       "DATA, line 1 (channel 1): \"5\\x00\" is not a number"},
      {"NUL bytes in the title", with_input_line(1, "\0\0ab"s), 0, ""},
      {"NUL byte in an (I4) field", with_input_line(3, "  \0"s), 1,
       "INPUT, line 3 (channel 5): \"\\x00\" is not an integer (field \"  \\x00 \")"},
      {"1 MB title line", with_input_line(1, megabyte), 0, ""},
      {"1 MB of blanks before MAXEV", with_input_line(2, std::string(1 << 20, ' ') + "30"),
       0, ""},
      {"1 MB number", {text_of(input_lines()), megabyte + "\r\n", ""}, 1,
       "DATA, line 1 (channel 1): \"" + std::string(40, '1') + "...\" is longer than 30 digits and signs"},
      {"1 MB line of frequencies", {text_of(input_lines()), [] {
         std::string s;
         while (s.size() < (1 << 20)) s += "2 ";
         return s;
       }(), ""}, 0, ""},
      {"byte-order mark before the title", {kByteOrderMark + text_of(input_lines()), data, ""}, 0, ""},
      {"byte-order mark before DATA", {text_of(input_lines()), kByteOrderMark + data, ""}, 1,
       "DATA, line 1 (channel 1): " + kMarkProblem},
      {"byte-order mark and a blank before DATA", {text_of(input_lines()), kByteOrderMark + " " + data, ""}, 1,
       "DATA, line 1 (channel 1): " + kMarkProblem},
      {"byte-order mark before START", from_start(kByteOrderMark + text_of(start_lines())), 1,
       "START, line 1 (channel 3): " + kMarkProblem},
      {"pattern list promising five patterns of four", pattern_list(text_of(with_line(pattern_lines(), 1, "5"))), 1,
       "DATA, line 6 (channel 1): " + kEnd},
      {"pattern list promising a negative count", pattern_list(text_of(with_line(pattern_lines(), 1, "-4"))), 1,
       "DATA, line 1 (channel 1): the pattern count -4 is negative"},
      {"full table with one cell missing", {text_of(input_lines()), "20 5 4 6 3 7 5\r\n", ""}, 1,
       "DATA, line 2 (channel 1): " + kEnd},
      {"START shorter than the parameter vector", from_start(text_of(start_lines(), 9)), 1,
       "START, line 10 (channel 3): " + kEnd},
  };
}

TEST(HostileFiles, EachEndsWithItsStatusAndMessage) {
  ASSERT_EQ(input_lines().size(), 33u) << "the fixture tests/run/hostile/small is missing";
  std::vector<Case> cases = truncations();
  for (std::vector<Case> more : {awkward_numbers(), damaged_files()})
    cases.insert(cases.end(), more.begin(), more.end());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Ending e = run(c.files);
    EXPECT_EQ(e.status, c.status);
    EXPECT_EQ(e.message, c.message);
  }
}

// Files from editors on other systems read exactly as the same files with
// carriage return and line feed: line feeds alone, carriage returns alone, or
// a mixture line by line.
TEST(HostileFiles, EveryLineEndReadsAlike) {
  const Lines in = start_input_lines(), data = data_lines(), start = start_lines();
  const auto ended_by = [&](const std::string& end) {
    return Files{text_of(in, in.size(), end), text_of(data, data.size(), end), text_of(start, start.size(), end)};
  };
  const std::string ends[] = {"\r\n", "\n", "\r"};
  const auto mixed = [&](const Lines& lines, size_t shift) {
    std::string s;
    for (size_t k = 0; k < lines.size(); ++k) s += lines[k] + ends[(k + shift) % 3];
    return s;
  };
  const Ending reference = run(ended_by("\r\n"));
  ASSERT_EQ(reference.status, 0) << reference.message;
  struct Variant {
    const char* name;
    Files files;
  } variants[] = {
      {"line feeds", ended_by("\n")},
      {"carriage returns", ended_by("\r")},
      {"mixed", {mixed(in, 0), mixed(data, 1), mixed(start, 2)}},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    const Ending e = run(v.files);
    ASSERT_EQ(e.status, 0) << e.message;
    EXPECT_EQ(e.output, reference.output);
    EXPECT_EQ(e.start, reference.start);
    EXPECT_EQ(e.console, reference.console);
  }
}

// Whatever MAXEV is, the run stops at the evaluation that reaches it, in
// whichever phase that falls, and a limit beyond the evaluations that
// convergence needs changes nothing.
TEST(HostileFiles, AnyEvaluationLimitEndsTheRunAtThatEvaluation) {
  const auto with_limit = [](int64_t maxev) {
    return with_input_line(2, std::to_string(maxev));
  };
  const Ending converged = run(with_limit(100000));
  ASSERT_EQ(converged.status, 0);
  ASSERT_NE(converged.output.find("   Convergence reached\r\n"), std::string::npos);
  const int64_t needed = converged.evaluations;
  for (int64_t maxev : {int64_t{-2147483647 - 1}, int64_t{-1}, int64_t{0}, int64_t{1}, int64_t{2}, needed / 2,
                        needed - 1, needed, needed + 1, int64_t{2147483647}}) {
    SCOPED_TRACE("MAXEV " + std::to_string(maxev));
    const Ending e = run(with_limit(maxev));
    ASSERT_EQ(e.status, 0) << e.message;
    if (maxev > needed) {
      EXPECT_EQ(e.console, converged.console);
      EXPECT_EQ(e.output, converged.output);
      continue;
    }
    EXPECT_EQ(e.evaluations, std::max<int64_t>(maxev, 1));
    EXPECT_TRUE(e.console.ends_with("\r\n\r\nConvergence not reached\r\n"));
    EXPECT_NE(e.output.find("   Convergence not reached\r\n"), std::string::npos);
  }
}

}  // namespace
}  // namespace vorn
