// The spellings of CSV that spreadsheets write, read into CP866 cells.
#include <gtest/gtest.h>

#include "runtime/platform/cp866.h"
#include "tools/import/csv_reader.h"

namespace velt::tools {
namespace {

using Cells = std::vector<std::vector<std::string>>;

// Keeps the cells alone, so that a table compares with plain literals; the line each row also
// carries is checked in RowsKnowTheirLine.
Cells CellsOf(const CsvData& d) {
  Cells out;
  for (const CsvRow& r : d.rows) out.push_back(r.cells);
  return out;
}

TEST(CsvReader, SpreadsheetSpellings) {
  // Cells come out in CP866 even from UTF-8 input, so the expected name is converted too; its
  // comma must stay inside the quoted cell.
  const std::string name = Utf8ToCp866("Станок, токарный");
  struct Case {
    const char* what;
    std::string bytes;
    char sep;
    Encoding encoding;
    Cells cells;
  };
  const Case cases[] = {
      {"plain comma", "A,B\n1,2\n", ',', Encoding::kUtf8, {{"A", "B"}, {"1", "2"}}},
      {"BOM, CRLF, semicolon", "\xEF\xBB\xBF" "A;B\r\n1;2,5\r\n", ';', Encoding::kUtf8, {{"A", "B"}, {"1", "2,5"}}},
      {"quoted separator and quote", "N,X\n1,\"Станок, токарный\"\n2,\"a \"\"b\"\"\"\n", ',', Encoding::kUtf8,
       {{"N", "X"}, {"1", name}, {"2", "a \"b\""}}},
      {"line break inside quotes", "N;X\n1;\"a\nb\"\n2;c\n", ';', Encoding::kUtf8, {{"N", "X"}, {"1", "a\nb"}, {"2", "c"}}},
      {"CP866", "N;X\n1;" + Utf8ToCp866("Стол") + "\n", ';', Encoding::kCp866, {{"N", "X"}, {"1", Utf8ToCp866("Стол")}}},
      {"blank lines skipped, no final newline", "A\n\n1\n\n2", ',', Encoding::kUtf8, {{"A"}, {"1"}, {"2"}}},
  };
  for (const Case& c : cases) {
    // Only the bytes are passed: separator and encoding are worked out from them. In "1;2,5" the
    // comma belongs to the number, and text of ASCII alone counts as UTF-8.
    CsvData d = ParseCsv(c.bytes);
    EXPECT_EQ(d.error, "") << c.what;
    EXPECT_EQ(d.separator, c.sep) << c.what;
    EXPECT_EQ(d.encoding, c.encoding) << c.what;
    EXPECT_EQ(CellsOf(d), c.cells) << c.what;
  }
}

TEST(CsvReader, RowsKnowTheirLine) {
  CsvData d = ParseCsv("N;X\n1;\"a\nb\nc\"\n2;d\n");
  // Stops the test on a wrong count, since rows[2] is read below.
  ASSERT_EQ(d.rows.size(), 3u);
  EXPECT_EQ(d.rows[0].line, 1);
  EXPECT_EQ(d.rows[2].line, 5);  // after the three lines of row 2
}

// A quote still open at the end of the text, then quotes within a cell that began without one; the
// wording of the error is left free.
TEST(CsvReader, BrokenQuotesAreAnError) {
  EXPECT_NE(ParseCsv("A\n\"open\n").error, "");
  EXPECT_NE(ParseCsv("A,B\n1,x\"y\"z\"\n").error, "");
}

}  // namespace
}  // namespace velt::tools
