// The asset register of the sample installation printed through the print
// menu with the printer set to a PDF file, then read back with poppler: the
// document has a page for every form feed the report sends, the group
// headings and the grand total on the pages where the report put them, the
// Cyrillic names as text, the font embedded, and ink on the page.
#include <gtest/gtest.h>

#include "reports/print_menu.h"
#include "tests/pdf/poppler.h"
#include "tests/reports/installed_reports.h"
#include "tests/reports/report_figures.h"

namespace velt::pdf_test {
namespace {

using reports_test::Entry;
using reports_test::InstalledReports;
using reports_test::LastNumbers;
namespace stdfs = std::filesystem;

// Blanks run together, so that a line compares whatever spacing the text
// extraction chose.
std::string Squeeze(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == ' ' || c == '\r' || c == '\f') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::vector<std::string> Lines(const std::string& utf8) {
  std::vector<std::string> out;
  std::istringstream in(utf8);
  for (std::string line; std::getline(in, line);)
    if (!Squeeze(line).empty()) out.push_back(Squeeze(line));
  return out;
}

// The print menu's second item, by division, Да; then Esc leaves the menu.
void PrintRegister(InstalledReports& inst) {
  inst.ctx().vars().SetPublic("LEVEL2_4", Value::Int(1));
  inst.answers.Add({key::kDown, key::kEnter, key::kEnter, key::kEnter, key::kSpace, key::kEsc});
  MENUPRINT(inst.ctx(), 2, 41, 10, 64);
  inst.answers.ExpectAllUsed();
  ASSERT_TRUE(inst.errors.empty()) << inst.errors[0].description;
}

TEST(RegisterPdf, PrintMenuToPdf) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils missing";
  // A month with depreciation charged, so that the totals are not the
  // opening balances alone.
  InstalledReports inst({{4004, 20, 2, 123333.33}, {1001, 25, 2, 18450}, {4011, 1, 8, 50000.5}});

  // The same report to a plain file first: what a printer receives.
  PrintRegister(inst);
  const std::string raw = inst.Printed();
  const long form_feeds = std::count(raw.begin(), raw.end(), '\f');
  ASSERT_GT(form_feeds, 2);
  ASSERT_EQ(raw.back(), '\f');

  const std::string pdf_dir = inst.work() + "/pdf";
  stdfs::create_directory(pdf_dir);
  inst.ctx().console().printer().SetPort(std::make_unique<PrinterPort>(pdf_dir + "/register.pdf"));
  PrintRegister(inst);
  const std::string doc = pdf_dir + "/register-001.pdf";
  ASSERT_TRUE(stdfs::exists(doc)) << "the menu item's job was not ended";
  EXPECT_FALSE(stdfs::exists(doc + ".part"));

  EXPECT_EQ(PdfPages(doc), form_feeds);
  // Sheet k of the printed text is page k of the document: its first and
  // last lines are there.
  std::vector<std::string> sheets;
  std::string text = Cp866ToUtf8(raw);
  for (std::size_t at = 0, ff; (ff = text.find('\f', at)) != std::string::npos; at = ff + 1)
    sheets.push_back(text.substr(at, ff - at));
  ASSERT_EQ(static_cast<long>(sheets.size()), form_feeds);
  std::string grand_total;
  for (std::size_t k = 0; k < sheets.size(); ++k) {
    SCOPED_TRACE("page " + std::to_string(k + 1));
    const std::vector<std::string> want = Lines(sheets[k]), got = Lines(PdfText(doc, k + 1));
    ASSERT_FALSE(want.empty());
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), want.front());
    EXPECT_EQ(got.back(), want.back());
    EXPECT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size() && i < got.size(); ++i)
      if (want[i].starts_with("ВСЕГО")) {
        EXPECT_EQ(k + 1, sheets.size()) << "the grand total ends the report";
        EXPECT_EQ(got[i], want[i]);
        grand_total = got[i];
      }
  }
  // The grand total line, with the report's figures.
  ASSERT_FALSE(grand_total.empty());
  std::vector<double> figures = LastNumbers(grand_total, 4);
  EXPECT_GT(figures[0], 0);
  EXPECT_GT(figures[1], 0) << "depreciation charged in the month";

  const std::string all = PdfText(doc);
  EXPECT_NE(all.find("Здание механического"), std::string::npos);
  EXPECT_NE(all.find("АМОРТИЗАЦИОННАЯ ВЕДОМОСТЬ"), std::string::npos);
  const std::string fonts = Output("pdffonts " + Quote(doc) + " 2>/dev/null");
  EXPECT_NE(fonts.find("DejaVuSansMono"), std::string::npos);
  EXPECT_NE(fonts.find(" yes "), std::string::npos) << "embedded:\n" << fonts;
  EXPECT_GT(DarkPixels(doc, 1, pdf_dir), 500) << "page 1 renders blank";

  // A second print is a second document; the first stays as it was.
  const std::string first = Output("cat " + Quote(doc));
  PrintRegister(inst);
  EXPECT_TRUE(stdfs::exists(pdf_dir + "/register-002.pdf"));
  EXPECT_EQ(Output("cat " + Quote(doc)), first);
}

}  // namespace
}  // namespace velt::pdf_test
