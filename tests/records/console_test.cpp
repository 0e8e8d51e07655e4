// The console turns each line's first character into the bytes that advance
// the display, and closes the output with one carriage return and line feed.
#include <gtest/gtest.h>

#include "records/channels.h"

namespace vorn {
namespace {

TEST(Console, LineControlBytes) {
  struct Case {
    const char* line;
    const char* bytes;
  } cases[] = {
      {" BEGIN", "\r\nBEGIN"},     {"", "\r\n"},           {"0two", "\r\n\ntwo"},  {"1page", "\r\n\fpage"},
      {"3x", "\r\n\n\nx"},         {"+over", "\rover"},    {"&more", "more"},      {"SIZES", "\r\nIZES"},
  };
  for (const auto& c : cases) {
    Console con;
    con.put_line(c.line);
    EXPECT_EQ(con.bytes(), c.bytes) << c.line;
  }
}

TEST(Console, StatementsAndTheClosingLineEnd) {
  Console con;
  con.write(Layout("(1X, \"BEGIN\")"), {});
  con.write(Layout("(/, \" Convergence not reached\")"), {});
  con.finish();
  EXPECT_EQ(con.bytes(), "\r\nBEGIN\r\n\r\nConvergence not reached\r\n");
}

TEST(Console, FlushesToItsStream) {
  std::FILE* f = std::tmpfile();
  Console con(f);
  for (int k = 0; k < 5000; ++k) con.write(Layout("(1X, I5, 5X, F16.8)"), {Value(k), Value(1.5)});
  con.finish();
  EXPECT_TRUE(con.bytes().empty());
  EXPECT_EQ(std::ftell(f), 5000L * 28 + 2);
  std::fclose(f);
}

}  // namespace
}  // namespace vorn
