// Every report of the print menu printed to a file and to a PDF document:
// a reader apart from the writer extracts the text without a warning, and it is the
// printer file's, line for line.
#include <gtest/gtest.h>

#include <functional>

#include "reports/grouped_reports.h"
#include "reports/journal_orders.h"
#include "reports/print_menu.h"
#include "tests/pdf/poppler.h"
#include "tests/reports/installed_reports.h"

namespace velt::pdf_test {
namespace {

using reports_test::InstalledReports;
namespace stdfs = std::filesystem;

// The non-blank lines, blanks run together and form feeds dropped, so that
// they compare whatever spacing and page breaks the extraction chose.
std::vector<std::string> Lines(const std::string& utf8) {
  std::vector<std::string> out;
  std::istringstream in(utf8);
  for (std::string line; std::getline(in, line);) {
    std::string s;
    for (char c : line) {
      if (c == ' ' || c == '\r' || c == '\f') {
        if (!s.empty() && s.back() != ' ') s += ' ';
      } else {
        s += c;
      }
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    if (!s.empty()) out.push_back(s);
  }
  return out;
}

struct Report {
  const char* name;
  void (*print)(Context&);
  std::vector<int> keys;  // the answers to its questions
};

TEST(ReportTextLayer, EveryReportReadsBackAsItsPrinterText) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils missing";
  const Report reports[] = {
      {"card", ACCOLPT1, {key::kEnter}},
      {"register", VELTLPT1, {key::kEnter, key::kEnter}},
      {"turnover by cost", OBORBLPT1, {key::kEnter, key::kEnter}},
      {"turnover by depreciation", OBORALPT1, {key::kDown, key::kEnter, key::kEnter}},
      {"inventory", OPISJLPT1, {key::kEnter, key::kEnter}},
      // The orders open in the editor: F5 prints, Esc leaves.
      {"debit order", ORDER1LPT1, {key::kEnter, key::kF5, key::kEnter, key::kEsc}},
      {"credit order", ORDER2LPT1, {key::kDown, key::kEnter, key::kF5, key::kEnter, key::kEsc}},
  };
  InstalledReports inst({{4004, 20, 2, 123333.33}, {1001, 25, 2, 18450}, {4011, 1, 8, 50000.5}});
  std::vector<std::string> printed;
  for (const Report& r : reports) {
    const std::size_t before = inst.Printed().size();
    inst.answers.Add(r.keys);
    r.print(inst.ctx());
    inst.answers.ExpectAllUsed();
    printed.push_back(inst.Printed().substr(before));
    ASSERT_FALSE(printed.back().empty()) << r.name;
  }
  const std::string pdf_dir = inst.work() + "/pdf";
  stdfs::create_directory(pdf_dir);
  inst.ctx().console().printer().SetPort(std::make_unique<PrinterPort>(pdf_dir + "/report.pdf"));
  for (std::size_t i = 0; i < std::size(reports); ++i) {
    const Report& r = reports[i];
    SCOPED_TRACE(r.name);
    inst.answers.Add(r.keys);
    r.print(inst.ctx());
    inst.answers.ExpectAllUsed();
    inst.ctx().console().printer().EndJob();
    char name[32];
    std::snprintf(name, sizeof name, "/report-%03zu.pdf", i + 1);
    const std::string doc = pdf_dir + name;
    ASSERT_TRUE(stdfs::exists(doc));
    // Read as a user's viewer reads it: any complaint goes to stderr.
    const std::string warnings = Output("pdftotext -layout " + Quote(doc) + " /dev/null 2>&1");
    EXPECT_EQ(warnings, "");
    const std::vector<std::string> want = Lines(Cp866ToUtf8(printed[i])), got = Lines(PdfText(doc));
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(got, want);
  }
  ASSERT_TRUE(inst.errors.empty()) << inst.errors[0].description;
}

}  // namespace
}  // namespace velt::pdf_test
