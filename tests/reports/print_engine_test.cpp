// The printer output: the questions, Esc while printing, printer faults.
#include "reports/print_engine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/reports/print_fixture.h"

namespace velt::reports_test {
namespace {

std::string Report() {
  std::string t;
  for (int i = 1; i <= 40; ++i) t += "Строка отчета номер " + std::to_string(i) + "\r\n";
  t += "\f";
  return Cp(t);
}

TEST(Mprints, PrintsEveryByteAndDropsOtherKeys) {
  PrintContext p;
  p.ctx().console().Stuff({'x', 'y'});  // typed while the report prints
  const std::string text = Report();
  EXPECT_TRUE(MPRINTS(p.ctx(), text));
  EXPECT_EQ(p.printer.out, text);
  EXPECT_EQ(p.ctx().console().NextKey(), 0) << "the letters were taken and dropped";
  p.answers.ExpectAllUsed();
}

// Esc or a printer fault in the middle, answered Да: the output is the same,
// byte for byte, as when nothing happened.
TEST(Mprints, InterruptedThenRetriedIsByteIdentical) {
  const std::string text = Report();
  struct Case {
    const char* what;
    std::function<void(PrintContext&)> interrupt;
  } cases[] = {
      {"Esc after 300 bytes", [](PrintContext& p) { p.TypeAfter(300, key::kEsc); }},
      {"I/O error in mid-line",
       [](PrintContext& p) {
         p.printer.fail_at = 517;
         p.printer.fail_status = printer_status::kIoError;
       }},
      {"out of paper",
       [](PrintContext& p) {
         p.printer.fail_at = 40;
         p.printer.fail_status = printer_status::kOutOfPaper | printer_status::kSelected;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PrintContext p;
    c.interrupt(p);
    int asked = 0;
    // The question is on the screen when its answer is read; Enter takes
    // " Да ", highlighted first.
    p.screen().set_on_exhausted([&] {
      asked += p.screen().ScreenUtf8().find("Принтер не готов... Повторить?") != std::string::npos;
      return key::kEnter;
    });
    EXPECT_TRUE(MPRINTS(p.ctx(), text));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(p.printer.out, text);
  }
}

TEST(Mprints, GivingUpStopsAtTheHeldBackByte) {
  PrintContext p;
  const std::string text = Report();
  p.TypeAfter(300, key::kEsc);
  p.answers.Add({key::kEsc});  // Esc to the question = Нет
  EXPECT_FALSE(MPRINTS(p.ctx(), text));
  ASSERT_GE(p.printer.out.size(), 300u);
  EXPECT_LT(p.printer.out.size(), text.size());
  EXPECT_EQ(text.substr(0, p.printer.out.size()), p.printer.out);
  p.answers.ExpectAllUsed();
}

TEST(Printchar, EscStopsBeforeTheByte) {
  PrintContext p;
  p.ctx().console().Stuff({key::kEsc});
  EXPECT_FALSE(PRINTCHAR(p.ctx(), 'a'));
  EXPECT_EQ(p.printer.out, "");
  EXPECT_TRUE(PRINTCHAR(p.ctx(), 'a'));
  p.printer.fail_at = 1;
  EXPECT_FALSE(PRINTCHAR(p.ctx(), 'b'));
  EXPECT_EQ(p.printer.out, "a");
}

TEST(Quesprint, AsksPrintWithDaFirst) {
  PrintContext p;
  std::string seen;
  p.screen().set_on_exhausted([&] {
    seen = p.screen().ScreenUtf8();
    return key::kEnter;
  });
  EXPECT_TRUE(QUESPRINT(p.ctx()));
  EXPECT_NE(seen.find("Печатать?"), std::string::npos);
  p.answers.Attach(p.screen());
  p.answers.Add({key::kRight, key::kEnter});
  EXPECT_FALSE(QUESPRINT(p.ctx()));
  p.answers.ExpectAllUsed();
}

// The real port: unset VELT_LPT1 appends UTF-8 to lpt1.txt; a job that
// ends closes it so the next report appends.
TEST(Mprints, DefaultPortWritesUtf8) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / "velt_print_port";
  fs::remove_all(dir);
  fs::create_directories(dir);
  PrintContext p;
  p.ctx().console().printer().SetSink(nullptr);
  p.ctx().console().printer().SetPort(std::make_unique<PrinterPort>("", dir.string()));
  EXPECT_TRUE(MPRINTS(p.ctx(), Cp("Итого\r\n")));
  {
    PrintJob job(p.ctx());
    EXPECT_TRUE(MPRINTS(p.ctx(), Cp("раз ")));
    EXPECT_TRUE(MPRINTS(p.ctx(), Cp("два\f")));
  }
  std::ifstream in(dir / "lpt1.txt", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str(), "Итого\r\nраз два\f");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace velt::reports_test
