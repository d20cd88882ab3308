// How the bytes of a job land on sheets and pages.
#include "runtime/platform/page_layout.h"

#include <gtest/gtest.h>

namespace velt {
namespace {

struct LayoutCase {
  const char* what;
  std::string bytes;
  std::vector<PrintedPage> sheets;
};

TEST(PageLayout, PrinterRules) {
  const LayoutCase cases[] = {
      {"CR LF and a lone LF both start the next line at its start", "ab\r\ncd\nef",
       {{"ab", "cd", "ef"}}},
      {"a form feed ends the sheet; one at the end leaves no empty sheet", "a\r\n\fb\r\n\f",
       {{"a"}, {"b"}}},
      {"text after the last form feed is a sheet of its own", "a\fb", {{"a"}, {"b"}}},
      {"two form feeds in a row eject an empty sheet", "a\f\fb\f", {{"a"}, {}, {"b"}}},
      {"blanks and line ends after the last form feed print nothing", "a\f  \r\n\r\n", {{"a"}}},
      {"CR overprints; a blank leaves the mark under it", "abc\r_ X", {{"_bX"}}},
      {"BS steps back one column, never before the first", "ab\bX\b\b\bY", {{"YX"}}},
      {"TAB goes to the next multiple of 8", "a\tb\tc", {{"a       b       c"}}},
      {"other control bytes are printer commands", "\x01" "a\x1b\x02" "b\x7f", {{"ab"}}},
      {"trailing blanks and empty lines of a sheet are dropped", "a   \r\n\r\n   \r\n\f", {{"a"}}},
      {"leading empty lines are kept", "\r\n\r\nx", {{"", "", "x"}}},
      {"nothing at all", "", {}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.what);
    PageLayout layout;
    // Fed in two pieces: a job arrives as several runs of bytes.
    layout.Feed(c.bytes.substr(0, c.bytes.size() / 2));
    layout.Feed(c.bytes.substr(c.bytes.size() / 2));
    EXPECT_EQ(layout.Sheets(), c.sheets);
    EXPECT_EQ(layout.empty(), c.sheets.empty());
  }
}

TEST(PageLayout, WidestLineCountsPrintedColumns) {
  PageLayout layout;
  layout.Feed("abc      \r\n\f" + std::string(100, '-') + "\r" + "x");
  EXPECT_EQ(layout.widest(), 100u);
}

TEST(Paginate, FullPagesGoOnAndLongLinesWrap) {
  const std::vector<PrintedPage> sheets = {{"1", "2", "3", "4", "5"}, {}, {"abcdefg"}};
  const std::vector<PrintedPage> want = {
      {"1", "2"}, {"3", "4"}, {"5"},  // a sheet longer than a page
      {},                             // the empty sheet stays a page
      {"abc", "def"}, {"g"}};         // a wrapped line fills the page too
  EXPECT_EQ(Paginate(sheets, 2, 3), want);
}

}  // namespace
}  // namespace velt
