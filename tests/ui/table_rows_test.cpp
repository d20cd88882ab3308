/*
 * Runs INSERT and DELGLOSS on a real table in a temporary directory and checks the rows, the
 * current record, the locks and the screen afterwards. A test builds the table in area 1, moves to
 * a record, queues keys and checkpoints, and only then calls the function, which uses up that
 * script while it runs. Names then reads the table back in record order. The tests about sharing
 * open the same file a second time in area 2 to play another user, and select area 1 before the
 * call. Keys left unread make the fixture fail when the test ends.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "runtime/console/key_codes.h"
#include "tests/ui/ui_fixture.h"
#include "ui/files/file_utils.h"

namespace velt {
namespace {

class TableRowsTest : public UiTest {
 protected:
  // rows.dbf with NAME C(6), QTY N(4), NOTE M, opened in area 1.
  void MakeTable(const std::vector<std::string>& names, bool shared = false) {
    // A test may call this several times, so the table of the last call is closed before its files
    // go. The memo file is removed as well, or old notes could outlive their table.
    ctx->areas().CloseAll();
    std::filesystem::remove(dir / "rows.dbf");
    std::filesystem::remove(dir / "rows.dbt");
    path = (dir / "rows.dbf").string();
    // A failed ASSERT leaves only this helper, which therefore has to return void; the calling
    // test goes on.
    ASSERT_TRUE(ctx->areas()
                    .Create(path, {{"NAME", FieldType::kChar, 6, 0},
                                   {"QTY", FieldType::kNumeric, 4, 0},
                                   {"NOTE", FieldType::kMemo, 10, 0}})
                    .ok());
    OpenOptions o;
    o.shared = shared;
    ctx->areas().Select(1);
    ASSERT_TRUE(area().Use(path, o).ok());
    int i = 0;
    for (const std::string& n : names) {
      ASSERT_TRUE(area().AppendBlank().ok());
      ASSERT_TRUE(area().Put(0, Value::Char(n)).ok());
      // QTY is the row's number from 1 and NOTE repeats its name, so a test can tell which row a
      // field came from: the second row "b" holds 2 and "note b".
      ASSERT_TRUE(area().Put(1, Value::Num(++i, 4, 0)).ok());
      ASSERT_TRUE(area().Put(2, Value::Char("note " + n)).ok());
    }
    area().Unlock();  // a shared append keeps the new record locked
  }
  WorkArea& area() { return ctx->areas().area(1); }
  // NAME (trimmed) of every record, "*" after a deleted one.
  std::vector<std::string> Names() {
    WorkArea& a = area();
    // The walk below moves the record pointer. It is put back at the end so that a check of RecNo
    // after Names still sees where the tested function left it.
    const uint32_t keep = a.RecNo();
    std::vector<std::string> out;
    for (uint32_t r = 1; r <= a.RecCount(); ++r) {
      EXPECT_TRUE(a.Goto(r).ok());
      std::string n = a.Get(0).str();
      // For a blank name find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole string
      // is erased and the row reads as "".
      n.erase(n.find_last_not_of(' ') + 1);
      out.push_back(n + (a.Deleted() ? "*" : ""));
    }
    EXPECT_TRUE(a.Goto(keep).ok());
    return out;
  }
  // Full name of the table, used again to open it in area 2 and to read its bytes directly.
  std::string path;
};

TEST_F(TableRowsTest, InsertBeforeOrAfterShiftsTheFollowingRows) {
  // "До" is highlighted first, so Enter alone inserts before. Right only moves the highlight and
  // needs an Enter after it, while the letter "П" answers at once.
  const int before = key::kEnter, after = key::kRight;
  struct Case {
    std::vector<std::string> rows;
    uint32_t at;
    std::vector<int> keys;
    std::vector<std::string> want;
    // The record that must be current afterwards is the new one: inserting after record 3 of three
    // leaves the table on 4.
    uint32_t recno;
  } cases[] = {
      {{"a", "b", "c"}, 1, {before}, {"", "a", "b", "c"}, 1},
      {{"a", "b", "c"}, 3, {after, key::kEnter}, {"a", "b", "c", ""}, 4},
      {{"a", "b", "c"}, 2, {Cp("П"_cp)}, {"a", "b", "", "c"}, 3},
      {{"a", "b", "c"}, 2, {before}, {"a", "", "b", "c"}, 2},
      {{}, 1, {before}, {""}, 1},
      {{}, 1, {after, key::kEnter}, {""}, 1},  // the new record, not end of file
  };
  for (const Case& c : cases) {
    MakeTable(c.rows);
    // With no rows there is no record 1, yet this Goto must still report success for the two empty
    // cases to go on.
    ASSERT_TRUE(area().Goto(c.at).ok());
    Keys(c.keys);
    EXPECT_TRUE(INSERT(*ctx));
    EXPECT_EQ(Names(), c.want) << "at " << c.at << " key " << c.keys[0];
    EXPECT_EQ(area().RecNo(), c.recno) << "at " << c.at << " key " << c.keys[0];
  }
  // Every field moved with its row, memo included; the new row is blank.
  MakeTable({"a", "b"});
  ASSERT_TRUE(area().Goto(1).ok());
  Keys({before});
  INSERT(*ctx);
  ASSERT_TRUE(area().Goto(3).ok());
  // Record 3 is the old second row, so it carries the QTY 2 that MakeTable gave it.
  EXPECT_EQ(area().Get(1).num(), 2);
  EXPECT_EQ(area().Get(2).str(), "note b");
  ASSERT_TRUE(area().Goto(1).ok());
  EXPECT_EQ(area().Get(2).str(), "");
  EXPECT_TRUE(area().Get(1).IsEmpty());
}

// The rows an insert moved are on disk when it returns: a run killed while the
// table stays open (the computation table, a dictionary) must not lose the
// row that went to the end.
TEST_F(TableRowsTest, InsertLeavesEveryRowOnDisk) {
  MakeTable({"a", "b", "c"});
  // From here on, whatever the file lacks can only be due to INSERT.
  ASSERT_TRUE(area().Commit().ok());  // the three rows are on disk
  ASSERT_TRUE(area().Goto(1).ok());
  Keys({key::kEnter});
  ASSERT_TRUE(INSERT(*ctx));
  // Read through a stream of its own while the area is still open, so that rows held only in the
  // area's buffers would be missing.
  std::ifstream f(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), 12u);
  // Numbers in the header are stored low byte first. The cast to unsigned char keeps bytes from
  // 0x80 up from being sign-extended into the high bits.
  auto u16 = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) |
           static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
  };
  // The header has the record count in bytes 4 to 7, its own length in 8 and 9 and the record
  // length in 10 and 11, hence the check for 12 bytes above.
  const unsigned count = u16(4) | u16(6) << 16, header = u16(8), record = u16(10);
  EXPECT_EQ(count, 4u);
  ASSERT_GE(bytes.size(), header + 4u * record);
  // The last record holds the old last row.
  EXPECT_EQ(bytes.substr(header + 3u * record + 1, 6), "c     ");
}

TEST_F(TableRowsTest, InsertQuestionScreenAndEsc) {
  MakeTable({"a", "b"});
  ASSERT_TRUE(area().Goto(2).ok());
  FillScreen();
  const CellGrid before = con().cells();
  CellGrid shown{};
  // Queued ahead of Esc, so it copies the frame in which the question is still open.
  At([&](const CellGrid& g) { shown = g; });
  Keys({key::kEsc});
  EXPECT_FALSE(INSERT(*ctx));
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(area().RecNo(), 2u);
  // Box rows 10 to 14, columns 24 to 54; the question from column 27 of row
  // 12, " До" one column after it, "/" and "После" right behind.
  EXPECT_EQ(shown[10][24].ch, kBlock);
  EXPECT_EQ(shown[14][54].ch, kBlock);
  EXPECT_EQ(shown[9][30].ch, '.');
  EXPECT_EQ(Text(shown, 12, 27, 26), "Вставить стpоку?  До/После"_cp);
  // The highlight takes in the blank before "До", columns 44 to 46; "/После" in 47 to 52 stays in
  // the standard colour.
  for (int c = 44; c < 47; ++c) EXPECT_EQ(shown[12][c].attr, Enh(kCfr)) << c;
  for (int c = 47; c < 53; ++c) EXPECT_EQ(shown[12][c].attr, Std(kCfr)) << c;
  EXPECT_TRUE(con().cells() == before);
  EXPECT_EQ(con().color().text, ParseColor(kCaller).text);
}

TEST_F(TableRowsTest, InsertHoldsTheWholeTableLockWhileShifting) {
  MakeTable({"a", "b", "c"}, /*shared=*/true);
  WorkArea& other = ctx->areas().area(2);
  OpenOptions o;
  o.shared = true;
  ASSERT_TRUE(other.Use(path, o).ok());
  ctx->areas().Select(1);
  int tries = 0;
  // Starts as true so that the test cannot pass when no attempt was made; tries guards the same
  // case.
  bool other_got_it = true;
  screen->on_present = [&](const CellGrid& g) {
    // Only frames with the progress message count, since the lock is expected during the shifting
    // and not while the question is open.
    if (Text(g, 12, 0, 80).find("ВСТАВЛЯЮ"_cp) == std::string::npos) return;
    ++tries;
    other_got_it = other.FLock();
  };
  ASSERT_TRUE(area().Goto(1).ok());
  Keys({key::kEnter});
  EXPECT_TRUE(INSERT(*ctx));
  // The hook refers to locals and would go on trying the lock, so it is removed before the checks
  // below take that lock themselves.
  screen->on_present = nullptr;
  EXPECT_GT(tries, 0);
  EXPECT_FALSE(other_got_it);
  EXPECT_EQ(Names(), (std::vector<std::string>{"", "a", "b", "c"}));
  EXPECT_TRUE(other.FLock());  // released afterwards
  other.Unlock();
}

TEST_F(TableRowsTest, InsertRefusedWhenAnotherHolderHasTheTable) {
  MakeTable({"a", "b"}, /*shared=*/true);
  WorkArea& other = ctx->areas().area(2);
  OpenOptions o;
  o.shared = true;
  ASSERT_TRUE(other.Use(path, o).ok());
  ASSERT_TRUE(other.FLock());
  ctx->areas().Select(1);
  ASSERT_TRUE(area().Goto(1).ok());
  FillScreen();
  const CellGrid before = con().cells();
  std::string warning;
  Keys({key::kEnter});
  At([&](const CellGrid& g) { warning = Text(g, 12, 16, 45); });
  // This key closes the warning; the check for an empty script below proves that it was read.
  Keys({' '});
  // The result is true although no row was added: the question was answered, and only Esc gives
  // false in these tests.
  EXPECT_TRUE(INSERT(*ctx));
  EXPECT_EQ(warning, "ПОДОЖДИТЕ...ФАЙЛ ЗАHЯТ...И ПОПРОБУЙТЕ ЕЩЕ РАЗ"_cp);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(con().cells() == before);
  EXPECT_TRUE(screen->ScriptEmpty());
  other.Unlock();
}

// The mark set on record 2 has to turn up on record 3, where "b" now is, and must not stay on the
// record that took over its number.
TEST_F(TableRowsTest, InsertKeepsDeletedMarksWithTheirRows) {
  MakeTable({"a", "b", "c"});
  ASSERT_TRUE(area().Goto(2).ok());
  ASSERT_TRUE(area().Delete().ok());
  ASSERT_TRUE(area().Goto(1).ok());
  Keys({key::kEnter});
  INSERT(*ctx);
  EXPECT_EQ(Names(), (std::vector<std::string>{"", "a", "b*", "c"}));
}

TEST_F(TableRowsTest, DelglossDeletesAndPacksOnYes) {
  MakeTable({"a", "b", "c", "d"});
  ASSERT_TRUE(area().Goto(4).ok());
  ASSERT_TRUE(area().Delete().ok());  // an older deletion goes with the pack
  ASSERT_TRUE(area().Goto(2).ok());
  FillScreen();
  const CellGrid before = con().cells();
  CellGrid shown{};
  At([&](const CellGrid& g) { shown = g; });
  // Nothing may be deleted or packed by this answer: "d" keeps its mark, which shows that the pack
  // did not run either.
  Keys({key::kEnter});  // " Нет " is highlighted first
  DELGLOSS(*ctx);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c", "d*"}));
  EXPECT_EQ(area().RecNo(), 2u);
  // Title on the top edge and message from column 31; Нет lit.
  EXPECT_EQ(Text(shown, 9, 31, 15), " У Д А Л И Т Ь "_cp);
  EXPECT_EQ(Text(shown, 11, 31, 15), "Текущую запись?"_cp);
  EXPECT_EQ(shown[13][39].attr, Enh(kCfr));
  EXPECT_TRUE(con().cells() == before);

  bool wait_shown = false;
  screen->on_present = [&](const CellGrid& g) {
    // The message is gone again in later frames, so the result is gathered with |= over all of
    // them.
    wait_shown |= Text(g, 12, 0, 80).find("Ждите... Удаляю..."_cp) != std::string::npos;
  };
  Keys({key::kLeft, key::kEnter});
  DELGLOSS(*ctx);
  EXPECT_TRUE(wait_shown);
  // The pack drops "b", deleted just now, together with "d", which was marked before; the table is
  // then left on its first record.
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(area().RecNo(), 1u);
  EXPECT_TRUE(con().cells() == before);
  EXPECT_FALSE(con().HasSavedScreen());
}

TEST_F(TableRowsTest, ReachableFromStoredExpressions) {
  RegisterFileFunctions(ctx->functions());
  for (const char* name : {"COPYS", "DELES", "DISKAB", "INSERT", "DELGLOSS"})
    EXPECT_TRUE(ctx->functions().Contains(name)) << name;
  MakeTable({"a"});
  Keys({key::kEsc});
  // The names are registered in capitals but called here in small letters, so the lookup must
  // ignore case. The logical result of INSERT arrives as the value of the expression.
  EXPECT_FALSE(ctx->EvalText("insert()").log());
  Keys({key::kEnter});
  EXPECT_TRUE(ctx->EvalText("insert()").log());
  EXPECT_EQ(area().RecCount(), 2u);
}

}  // namespace
}  // namespace velt
