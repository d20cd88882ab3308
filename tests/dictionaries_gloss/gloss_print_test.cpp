// F5 on the glossary screen: the dictionary goes to the table print with its
// columns, headings and the screen's title.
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
