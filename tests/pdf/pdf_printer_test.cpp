// The PDF printer: a numbered document per job that never overwrites an
// earlier one, and the printer's faults (a target that cannot be written, a
// disk that fills while the document is written) asked as "Принтер не
// готов... Повторить?".
#include "runtime/platform/pdf_printer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "reports/print_engine.h"
#include "tests/pdf/poppler.h"
#include "tests/reports/print_fixture.h"
#include "tests/support/faulty_files.h"

namespace velt::pdf_test {
namespace {

namespace stdfs = std::filesystem;
using reports_test::Cp;
using reports_test::PrintContext;

class Scratch {
 public:
  Scratch() {
    char tmpl[] = "/tmp/velt_pdf_XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  ~Scratch() { stdfs::remove_all(dir_); }
  const std::string& dir() const { return dir_; }
  std::string operator/(const std::string& name) const { return dir_ + "/" + name; }
  // Names in the directory, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& e : stdfs::directory_iterator(dir_)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::string dir_;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(PdfPrinter, EveryJobIsANewNumberedDocument) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils missing";
  Scratch d;
  // An earlier job, and a file of another name that only looks alike.
  { std::ofstream(d / "out-007.pdf") << "earlier job"; }
  { std::ofstream(d / "out-x12.pdf") << "not a job"; }
  PrinterPort port(d / "out.pdf");
  ASSERT_EQ(port.mode(), PrinterPort::Mode::kPdf);

  EXPECT_EQ(port.Write(Cp("Первое задание\r\n╔══╗\f")), printer_status::kReady);
  EXPECT_EQ(port.pdf_path(), d / "out-008.pdf");
  // Only the reservation exists while the job prints.
  EXPECT_TRUE(stdfs::exists(d / "out-008.pdf.part"));
  EXPECT_FALSE(stdfs::exists(d / "out-008.pdf"));
  EXPECT_TRUE(port.Close());
  EXPECT_NE(PdfText(d / "out-008.pdf").find("Первое задание\n╔══╗"), std::string::npos);

  EXPECT_EQ(port.Write(Cp("Второе")), printer_status::kReady);
  EXPECT_TRUE(port.Close());
  EXPECT_NE(PdfText(d / "out-009.pdf").find("Второе"), std::string::npos);

  // A job that printed nothing visible leaves no document and no number used.
  EXPECT_TRUE(port.Close());
  port.Write("\r\n  \r\n");
  EXPECT_TRUE(port.Close());

  EXPECT_EQ(d.Names(), (std::vector<std::string>{"out-007.pdf", "out-008.pdf", "out-009.pdf",
                                                 "out-x12.pdf"}));
  EXPECT_EQ(Slurp(d / "out-007.pdf"), "earlier job");
  EXPECT_NE(Output("pdffonts " + Quote(d / "out-008.pdf") + " 2>/dev/null").find("DejaVuSansMono"), std::string::npos);
}

TEST(PdfPrinter, ATargetThatCannotBeWrittenIsAnIoError) {
  Scratch d;
  { std::ofstream(d / "file") << "x"; }
  struct Case {
    const char* what;
    std::string target, font;
  } cases[] = {
      {"missing directory", d / "missing/out.pdf", ""},
      {"a file where the directory should be", d / "file/out.pdf", ""},
      {"no font", d / "out.pdf", d / "no-such-font.ttf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PrinterPort port(c.target, "", c.font);
    EXPECT_EQ(port.Write("x"), printer_status::kIoError);
    EXPECT_EQ(port.Status(), printer_status::kIoError);
    EXPECT_FALSE(port.error().empty());
  }
  EXPECT_EQ(d.Names(), std::vector<std::string>{"file"});
}

// Through the print engine: the question, and Да once the directory is there.
TEST(PdfPrinter, RetryAfterTheDirectoryIsMade) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils missing";
  Scratch d;
  PrintContext p;
  p.ctx().console().printer().SetSink(nullptr);
  p.ctx().console().printer().SetPort(std::make_unique<PrinterPort>(d / "later/out.pdf"));
  int asked = 0;
  p.screen().set_on_exhausted([&] {
    asked += p.screen().ScreenUtf8().find("Принтер не готов... Повторить?") != std::string::npos;
    stdfs::create_directory(d / "later");
    return key::kEnter;  // Да
  });
  EXPECT_TRUE(MPRINTS(p.ctx(), Cp("Ведомость\r\n")));
  EXPECT_EQ(asked, 1);
  EXPECT_NE(PdfText(d / "later/out-001.pdf").find("Ведомость"), std::string::npos);
}

// The disk fills while the finished document is written: the job's end asks
// the printer's question; Да writes it whole once there is room, Нет drops it.
TEST(PdfPrinter, DiskFullAtTheEndOfTheJob) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils missing";
  for (bool retry : {true, false}) {
    SCOPED_TRACE(retry ? "Да" : "Нет");
    Scratch d;
    PrintContext p;
    p.ctx().console().printer().SetSink(nullptr);
    p.ctx().console().printer().SetPort(std::make_unique<PrinterPort>(d / "out.pdf"));
    FaultyFiles faults;
    faults.OnlyFiles(".pdf");
    faults.FailAt(fs::FileOp::kWrite, 1, ENOSPC);
    int asked = 0;
    p.screen().set_on_exhausted([&] {
      asked += p.screen().ScreenUtf8().find("Принтер не готов... Повторить?") != std::string::npos;
      return retry ? key::kEnter : key::kEsc;
    });
    {
      fs::ScopedFileIo use(faults);
      PrintJob job(p.ctx());
      EXPECT_TRUE(MPRINTS(p.ctx(), Cp("Итог месяца\r\n\f")));
      EXPECT_TRUE(MPRINTS(p.ctx(), Cp("Второй лист\r\n")));
      EXPECT_EQ(asked, 0) << "the pages are made in memory";
    }
    EXPECT_EQ(faults.injected(), 1);
    EXPECT_EQ(asked, 1);
    if (retry) {
      EXPECT_EQ(d.Names(), std::vector<std::string>{"out-001.pdf"});
      EXPECT_EQ(PdfPages(d / "out-001.pdf"), 2);
    } else {
      EXPECT_TRUE(d.Names().empty()) << d.Names()[0];
    }
  }
}

}  // namespace
}  // namespace velt::pdf_test
