// Deleting glossary entries: the question, the pack, and the note of the
// assets and postings that still carry the code.
#include <functional>

#include "tests/dictionaries_gloss/gloss_fixture.h"

namespace velt::gloss_test {
namespace {

using cards_test::Entry;  // a posting
using cards_test::WriteEntries;

// Assets whose field holds `code`, counted straight from the asset table.
int AssetsWith(Installed& inst, std::string_view field, double code) {
  // The walk moves the asset table's record pointer and leaves it at the top, so a caller that
  // needs a certain record must go to it afterwards.
  WorkArea& a = inst.assets();
  const int f = a.FieldIndex(field);
  int n = 0;
  for (uint32_t r = 1; r <= a.RecCount(); ++r) {
    a.Goto(r);
    if (a.GetNum(f) == code) ++n;
  }
  a.GoTop();
  return n;
}

std::vector<double> Codes(const std::string& file) {
  std::vector<double> out;
  // The name is qualified because plain Entry means a posting in this namespace. The codes come
  // out in record order, as ReadDictionary opens the file without an index.
  for (const gloss_test::Entry& e : ReadDictionary(file)) out.push_back(e.code);
  return out;
}

TEST(GlossDelete, TheQuestionDecides) {
  struct Case {
    const char* what;
    std::vector<int> answer;
    std::vector<double> left;
  };
  // The letter Д answers by itself, with no Enter after it; Enter alone takes the highlighted Нет.
  const Case cases[] = {
      {"Нет, highlighted first", {key::kEnter}, {1, 2, 3, 4, 5, 6}},
      {"Esc", {key::kEsc}, {1, 2, 3, 4, 5, 6}},
      {"Да", {0x84 /* Д */}, {1, 2, 4, 5, 6}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Installed inst;
    Scenario s(inst);
    // Counted before the script runs. Without an asset in division 3 there would be no note to
    // look for, hence the assertion.
    const int users = AssetsWith(inst, "DIVISION", 3);
    ASSERT_GT(users, 0);
    // Down and Enter open the second dictionary, the divisions; two more Downs go from code 1 to
    // code 3.
    s.Keys({key::kDown, key::kEnter, key::kDown, key::kDown, key::kDel});
    s.Stage("the question under the note", [&] {
      EXPECT_NE(inst.Row(9).find(" У Д А Л И Т Ь "), std::string::npos);
      EXPECT_NE(inst.Row(11).find("Текущую запись?"), std::string::npos);
      EXPECT_NE(inst.Row(6).find("Код есть в карточках: " + std::to_string(users)),
                std::string::npos);
    });
    s.Keys(k.answer);
    s.Stage("the screen back, the note gone", [&] {
      EXPECT_EQ(inst.Row(6).find("Код есть"), std::string::npos);
      // Five codes left out of six mark the case that deletes.
      const bool deleted = k.left.size() == 5;
      // After a deletion the screen is back on the first record; a refusal keeps it on record 3.
      // The third row then shows code 4, moved up by the pack, or still code 3.
      EXPECT_EQ(inst.ctx().area().RecNo(), deleted ? 1u : 3u);
      EXPECT_EQ(inst.At(3, 1, 4), "  1 ");
      EXPECT_EQ(inst.At(5, 1, 4), deleted ? "  4 " : "  3 ");
    });
    // One Esc leaves the glossary, the other closes the box.
    s.Keys({key::kEsc, key::kEsc});
    s.RunBox();
    s.Verify();
    EXPECT_EQ(Codes(inst.period() + "/division.dic"), k.left);
    EXPECT_TRUE(inst.errors.empty());
  }
}

TEST(GlossDelete, TheNoteCountsWhatCarriesTheCode) {
  struct Case {
    const char* what;
    std::vector<int> to_entry;                    // from the box to the entry
    std::function<std::string(Installed&)> note;  // "" = no note
  };
  // Account 20 is in two of the postings and account 2 in all three, which gives the counts
  // expected below.
  const std::vector<cards_test::Entry> postings = {
      {1001, 20, 2, 100}, {1002, 20, 2, 50}, {1003, 26, 2, 10}};
  const int kD = key::kDown;
  // The notes are functions because the species count needs the installation, which is made anew
  // for each case.
  const Case cases[] = {
      // Accounts in code order: 1, 2, 7, 8, 10, 20, ...
      {"an account of two postings",
       {key::kEnter, kD, kD, kD, kD, kD},
       [](Installed&) { return std::string("Код есть в проводках: 2"); }},
      {"the account every posting credits",
       {key::kEnter, kD},
       [](Installed&) { return std::string("Код есть в проводках: 3"); }},
      {"an account nothing uses", {key::kEnter, kD, kD}, [](Installed&) { return std::string(); }},
      {"a species of several assets",
       {key::kUp, key::kEnter},
       [](Installed& inst) {
         return "Код есть в карточках: " + std::to_string(AssetsWith(inst, "SPECIES", 1));
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Installed inst(
        [&](const std::string&, const std::string& period) { WriteEntries(period, postings); });
    Scenario s(inst);
    // The expected note comes first: counting the assets leaves their table at the top and would
    // undo the move to record 3.
    const std::string note = k.note(inst);
    // The count reads every asset; the journal must stay on its record.
    ASSERT_TRUE(inst.assets().Goto(3).ok());
    s.Keys(k.to_entry);
    s.Keys({key::kDel});
    s.Stage("the question", [&] {
      // Checked while the question is up, when the glossary has already done its own counting.
      EXPECT_EQ(inst.assets().RecNo(), 3u);
      EXPECT_NE(inst.Row(11).find("Текущую запись?"), std::string::npos);
      if (note.empty()) {
        EXPECT_EQ(inst.Row(6).find("Код есть"), std::string::npos) << inst.Row(6);
      } else {
        EXPECT_NE(inst.Row(6).find(note), std::string::npos) << inst.Row(6);
      }
    });
    // The three Escs refuse the deletion, leave the glossary and close the box.
    s.Keys({key::kEsc, key::kEsc, key::kEsc});
    s.RunBox();
    s.Verify();
    EXPECT_TRUE(inst.errors.empty());
  }
}

TEST(GlossDelete, DeletingTheOnlyEntryLeavesAnEmptyTable) {
  Installed inst([](const std::string&, const std::string& period) {
    EditTable(period + "/division.dic", [](WorkArea& a) {
      // Marking does not renumber the records, so going by number 1 to 5 is sound; Pack then
      // leaves just the sixth, code 6.
      for (uint32_t r = 1; r <= 5; ++r) {
        a.Goto(r);
        ASSERT_TRUE(a.Delete().ok());
      }
      ASSERT_TRUE(a.Pack().ok());
    });
  });
  Scenario s(inst);
  s.Keys({key::kDown, key::kEnter, key::kDel});
  // Text converts the letter to code page 866, so this is the same key 0x84 that answers Да in the
  // first test.
  s.Text("Д");
  s.Stage("an empty browse at the top", [&] {
    EXPECT_TRUE(inst.ctx().area().Eof());
    EXPECT_EQ(inst.ctx().area().RecCount(), 0u);
    EXPECT_EQ(inst.At(3, 1, 25), std::string(25, ' '));
  });
  // With no record left, Del brings up a message instead of the question; the first Esc below
  // dismisses it.
  s.Keys({key::kDel});
  s.Stage("nothing more to delete, and it is said", [&] {
    EXPECT_NE(inst.Row(12).find("Словарь пуст: INS - новая запись"), std::string::npos);
  });
  s.Keys({key::kEsc, key::kEsc, key::kEsc});
  s.RunBox();
  s.Verify();
  // Read from the file once RunBox has returned, so this checks what was stored and not just what
  // the screen showed.
  EXPECT_TRUE(ReadDictionary(inst.period() + "/division.dic").empty());
}

}  // namespace
}  // namespace velt::gloss_test
