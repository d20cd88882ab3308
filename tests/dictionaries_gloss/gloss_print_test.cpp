// F5 on the glossary screen: the dictionary goes to the table print with its
// columns, headings and the screen's title.
#include <fstream>
#include <sstream>

#include "runtime/console/printer.h"
#include "tests/dictionaries_gloss/gloss_fixture.h"
#include "ui/hooks/feature_hooks.h"

namespace velt::gloss_test {
namespace {

TEST(GlossPrint, F5HandsTheDictionaryToTheTablePrint) {
  Installed inst;
  Scenario s(inst);
  struct Call {
    std::vector<std::string> fields, titles;
    std::string title;
    uint32_t recno;
  };
  std::vector<Call> calls;
  Hooks(inst.ctx()).dblpt1 = [&](Context& c, const std::vector<std::string>& f,
                                 const std::vector<std::string>& t, std::string_view title) {
    calls.push_back({f, t, std::string(title), c.area().RecNo()});
    return true;
  };
  s.Keys({key::kUp, key::kEnter, key::kDown, key::kF5, key::kEsc, key::kEsc});
  s.RunBox();
  s.Verify();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].fields, (std::vector<std::string>{"D1", "D2", "DEBET", "KREDIT"}));
  EXPECT_EQ(calls[0].titles, (std::vector<std::string>{Cp("Код"), Cp("Вид основных средств"),
                                                       Cp("Дебет"), Cp("Кредит")}));
  EXPECT_EQ(Cp866ToUtf8(calls[0].title), " С Л О В А Р Ь \"Виды осн. средств\" ");
  EXPECT_EQ(calls[0].recno, 2u);  // the species table, on the highlighted entry
}

// The table print of the program, to a printer that is a file (VELT_LPT1
// set to a path): the grid of the whole dictionary under the screen's title.
TEST(GlossPrint, F5PrintsTheDictionaryToThePrinter) {
  Installed inst;
  const std::string file = inst.work() + "/printer.prn";
  inst.ctx().console().printer().SetPort(std::make_unique<PrinterPort>(file));
  Scenario s(inst);
  s.Keys({key::kDown, key::kEnter, key::kF5});
  s.Stage("the question", [&] { EXPECT_NE(inst.Row(11).find("Печатать?"), std::string::npos); });
  s.Keys({key::kEnter});
  // Nothing more in the script while the printing polls for Esc.
  s.KeysAfterScript({key::kSpace, key::kEsc, key::kEsc});  // the notice "Печать окончена" first
  s.RunBox();
  s.Verify();
  EXPECT_TRUE(inst.errors.empty());

  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<std::string> lines;
  std::string all = Cp866ToUtf8(text.str()), line;
  for (std::size_t at = 0; (at = all.find("\r\n")) != std::string::npos; all.erase(0, at + 2))
    lines.push_back(all.substr(0, at));
  EXPECT_EQ(all, "");  // every line ends with CR LF
  const std::vector<Entry> entries = ReadDictionary(inst.period() + "/division.dic");
  ASSERT_EQ(lines.size(), 2 + 3 + entries.size() + 1);
  EXPECT_EQ(lines[0], " С Л О В А Р Ь \"Подразделения\" ");
  EXPECT_EQ(lines[1], "");
  const std::string rule(lines[2].size(), '-');
  EXPECT_EQ(lines[2], rule);
  EXPECT_EQ(lines[3].rfind("Код ! Подразделение        ! Дебет  ! Кредит", 0), 0u) << lines[3];
  EXPECT_EQ(lines[4], rule);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i].name);
    const std::string& l = lines[5 + i];
    EXPECT_EQ(l.substr(0, 6), (entries[i].code < 10 ? "  " : " ") +
                                  std::to_string(static_cast<int>(entries[i].code)) + " ! ");
    EXPECT_NE(l.find("! " + entries[i].name), std::string::npos);
  }
  EXPECT_EQ(lines.back(), rule);
}

TEST(GlossPrint, WithoutTheTablePrintF5SaysSo) {
  Installed inst;
  Hooks(inst.ctx()).dblpt1 = nullptr;  // as if the print engine were not linked in
  Scenario s(inst);
  s.Keys({key::kEnter, key::kF5});
  s.Stage("the message", [&] {
    EXPECT_NE(inst.Row(12).find("Печать таблиц в этой версии недоступна"), std::string::npos);
  });
  s.Keys({key::kEsc, key::kEsc, key::kEsc});
  s.RunBox();
}

}  // namespace
}  // namespace velt::gloss_test
