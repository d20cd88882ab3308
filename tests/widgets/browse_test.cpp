// The browse driven by scripted keys through its user-function protocol.
#include "runtime/widgets/browse.h"

#include "runtime/console/key_codes.h"
#include "runtime/platform/cp866.h"
#include "runtime/widgets/get_read.h"
#include "tests/widgets/widget_fixture.h"

namespace velt {
namespace {

struct Call {
  int mode, column, recno, key;
  friend bool operator==(const Call&, const Call&) = default;
};
std::ostream& operator<<(std::ostream& os, const Call& c) {
  return os << "{mode " << c.mode << ", col " << c.column << ", rec " << c.recno << ", key "
            << c.key << "}";
}

class BrowseTest : public WidgetTest {
 protected:
  const std::vector<std::string> s_fields = {"NUM", "NAME"};
  BrowseTest() { con().SetColor("w/b,gr+/r"); }
  static constexpr uint8_t kStandard = 0x17, kEnhanced = 0x4E;

  // A table of `n` records NUM = 1..n, NAME = "r<n>".
  void Numbers(int n) {
    std::vector<std::vector<Value>> rows;
    for (int i = 1; i <= n; ++i)
      rows.push_back({Value::Num(i, 3, 0), Value::Char("r" + std::to_string(i))});
    MakeTable("nums.dbf", {{"NUM", FieldType::kNumeric, 3, 0}, {"NAME", FieldType::kChar, 4, 0}},
              rows);
  }
  // A browse over rows 1..(1 + 1 heading + 1 separator + `data_rows`).
  BrowseSetup Window(int data_rows) {
    BrowseSetup s;
    s.top = 1;
    s.left = 0;
    s.bottom = 2 + data_rows;
    s.right = 39;
    s.columns = {"NUM", "NAME"};
    s.headings = {"N", "Name"};
    return s;
  }
  // A user function that logs every call; Esc in mode 4 ends, `answer` decides otherwise.
  void Logging(BrowseSetup& s, std::function<int(int mode)> answer = {}) {
    s.user_fn = [this, answer](int mode, int col) {
      calls.push_back(
          {mode, col, static_cast<int>(ctx->area().RecNo()), mode == 4 ? con().LastKey() : 0});
      if (mode == 4 && con().LastKey() == key::kEsc) return 0;
      return answer ? answer(mode) : 1;
    };
  }
  std::vector<int> Modes() const {
    std::vector<int> m;
    for (const Call& c : calls) m.push_back(c.mode);
    return m;
  }

  std::vector<Call> calls;
};

TEST_F(BrowseTest, AnEmptyTableReportsItselfOnceBeforeAnyKey) {
  MakeTable("empty.dbf", {{"NUM", FieldType::kNumeric, 3, 0}}, {});
  BrowseSetup s = Window(3);
  s.columns = {"NUM"};
  s.headings = {"N"};
  Logging(s);
  Keys({key::kIns, key::kEsc});  // pending keys do not suppress the report
  Browse(*ctx, s);
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[0].mode, 3);
  EXPECT_EQ(calls[1], (Call{4, 1, 1, key::kIns}));  // keys still reach it on an empty table
  EXPECT_EQ(calls[2].mode, 3);
  EXPECT_EQ(calls.back().key, key::kEsc);
}

TEST_F(BrowseTest, StartedAtEndOfFileItGoesToTheLastRecord) {
  Numbers(5);
  ctx->area().Goto(6);
  ASSERT_TRUE(ctx->area().Eof());
  BrowseSetup s = Window(3);
  Logging(s, [](int) { return 0; });
  Browse(*ctx, s);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].recno, 5);
  EXPECT_EQ(ctx->area().RecNo(), 5u);
}

TEST_F(BrowseTest, TopAndBottomAreReportedEvenWithKeysPending) {
  Numbers(5);
  BrowseSetup s = Window(3);
  Logging(s);
  Keys({key::kUp, key::kDown, key::kCtrlPgDn, key::kDown, key::kPgUp, key::kEsc});
  Browse(*ctx, s);
  // Up on the first record: mode 1; Ctrl-PgDn then Down: mode 2. The idle
  // mode 0 is never called while keys wait.
  EXPECT_EQ(Modes(), (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(calls[1].recno, 5);
  EXPECT_EQ(calls[2].recno, 2);  // PgUp from 5 in a window of 3
}

TEST_F(BrowseTest, IdleCallOnceAfterEveryKeyWhenNothingIsPending) {
  Numbers(2);
  BrowseSetup s = Window(3);
  int idle = 0;
  Logging(s, [&](int mode) {
    if (mode == 0) screen->PushKey(++idle == 1 ? key::kDown : key::kEsc);
    return 1;
  });
  Browse(*ctx, s);
  EXPECT_EQ(Modes(), (std::vector<int>{0, 0, 4}));
  EXPECT_EQ(calls[1].recno, 2);
}

TEST_F(BrowseTest, LayoutHeadingsSeparatorsAndMemo) {
  ASSERT_TRUE(ctx->areas()
                  .Create("cards.dbf", {{"NAME", FieldType::kChar, 6, 0},
                                        {"SUMMA", FieldType::kNumeric, 7, 2},
                                        {"NOTES", FieldType::kMemo, 10, 0}})
                  .ok());
  ASSERT_TRUE(ctx->area().Use("cards.dbf").ok());
  ctx->area().AppendBlank();
  ctx->area().Put(0, Value::Char("Станок"_cp));
  ctx->area().Put(1, Value::Num(12.5, 7, 2));
  ctx->area().Put(2, Value::Char("note", true));
  ctx->area().GoTop();
  BrowseSetup s;
  s.top = 0, s.left = 0, s.bottom = 6, s.right = 59;
  s.columns = {"NAME", "SUMMA", "NOTES", "upper(NAME)"};
  s.headings = {std::string("Наименование;объекта"_cp), std::string("Сумма"_cp), "", ""};
  s.footing_sep = std::string("─┴─"_cp);
  Check([&] {
    EXPECT_EQ(screen->TextAt(0, 0, 60),
              std::string("Наименование   Сумма"_cp) + std::string(40, ' '));
    EXPECT_EQ(screen->TextAt(1, 0, 60), std::string("объекта"_cp) + std::string(53, ' '));
    std::string sep(60, '\xCD');  // ═, with ╤ under the column gaps
    sep[13] = sep[23] = sep[36] = '\xD1';
    EXPECT_EQ(screen->TextAt(2, 0, 60), sep);
    EXPECT_EQ(
        screen->TextAt(3, 0, 60),
        std::string("Станок       │   12.50 │   <Memo>   │ СТАНОК"_cp) + std::string(16, ' '));
    std::string foot(60, '\xC4');  // ─, with ┴ under the column gaps
    foot[13] = foot[23] = foot[36] = '\xC1';
    EXPECT_EQ(screen->TextAt(6, 0, 60), foot);
    EXPECT_EQ(screen->AttrAt(3, 0), kEnhanced);  // the current cell
    EXPECT_EQ(screen->AttrAt(3, 11), kEnhanced);
    EXPECT_EQ(screen->AttrAt(3, 12), kStandard);
  });
  Keys({key::kEsc});
  Browse(*ctx, s);
}

TEST_F(BrowseTest, UserFunctionByNameSeesTheCellPositionAndMayReRead) {
  Numbers(3);
  std::vector<std::pair<int, int>> positions;
  ctx->functions().Register("TESTFUNC", [&](Context& c, Args a) {
    int mode = static_cast<int>(a[0].num());
    if (mode != 4) return Value::Int(1);
    positions.push_back({c.console().Row(), c.console().Col()});
    if (c.console().LastKey() == key::kEsc) return Value::Int(0);
    // Enter: change the current record in place and ask for a re-read.
    c.area().Put(1, Value::Char("new "));
    return Value::Int(2);
  });
  BrowseSetup s = Window(3);
  s.user_function = "testfunc";
  Keys({key::kDown, key::kRight, key::kEnter});
  Check([&] { EXPECT_EQ(Text(4, 6, 4), "new "); });
  Keys({key::kEsc});
  EXPECT_EQ(Browse(*ctx, s), 2);
  ASSERT_EQ(positions.size(), 2u);
  EXPECT_EQ(positions[0], (std::pair<int, int>{4, 6}));  // row of record 2, column NAME
  EXPECT_EQ(ctx->area().RecNo(), 2u);
}

TEST_F(BrowseTest, WithoutUserFunctionEnterOrEscEnds) {
  Numbers(4);
  BrowseSetup s = Window(2);
  Keys({key::kPgDn, key::kF2, key::kEnter});  // F2 is ignored
  Browse(*ctx, s);
  EXPECT_EQ(ctx->area().RecNo(), 3u);
  Keys({key::kCtrlPgUp, key::kEsc});
  Browse(*ctx, s);
  EXPECT_EQ(ctx->area().RecNo(), 1u);
}

TEST_F(BrowseTest, AColumnThatFailsIsReportedOnceThenShownBlank) {
  Numbers(5);
  int raised = 0;
  ctx->set_error_handler([&raised](Context&, const ErrorInfo&) {
    ++raised;
    return ErrorResult{};  // "Пропустить": the default
  });
  BrowseSetup s = Window(3);
  s.columns = {"NUM", "NAME+UNDEFINED"};
  Keys({key::kDown, key::kPgDn, key::kEsc});
  Browse(*ctx, s);
  EXPECT_EQ(raised, 1);
  // The last window of records (3 to 5), the failed column blank.
  EXPECT_EQ(Text(3, 0, 10), "  3 │     "_cp);
  EXPECT_EQ(Text(5, 0, 10), "  5 │     "_cp);
}

TEST_F(BrowseTest, HotKeysRunBeforeTheUserFunction) {
  Numbers(2);
  int hot = 0;
  con().SetKey(key::kF2, [&](int) { ++hot; });
  BrowseSetup s = Window(2);
  Logging(s);
  Keys({key::kF2, key::kEsc});
  Browse(*ctx, s);
  EXPECT_EQ(hot, 1);
  EXPECT_EQ(Modes(), (std::vector<int>{4}));
}

TEST_F(BrowseTest, FilterIsHonoured) {
  Numbers(6);
  ctx->area().SetFilter([this] { return static_cast<int>(ctx->area().GetNum(0)) % 2 == 0; },
                        "NUM%2=0");
  ctx->area().GoTop();
  BrowseSetup s = Window(4);
  Check([&] {
    EXPECT_EQ(screen->TextAt(3, 0, 3), "  2");
    EXPECT_EQ(screen->TextAt(4, 0, 3), "  4");
    EXPECT_EQ(screen->TextAt(5, 0, 3), "  6");
    EXPECT_EQ(screen->TextAt(6, 0, 3), "   ");
  });
  Keys({key::kDown, key::kDown, key::kDown, key::kEsc});
  Browse(*ctx, s);
  EXPECT_EQ(ctx->area().RecNo(), 6u);
}

// A current record that the filter hides (a card changed it out of the
// selection) is what the highlighted row shows and what a key acts on: never
// a record of another row.
TEST_F(BrowseTest, TheHighlightedRowIsTheCurrentRecordWhenTheFilterHidesIt) {
  struct Case {
    const char* what;
    uint32_t start;
    std::vector<int> keys;
  } cases[] = {
      {"started on it", 3, {}},
      {"moved onto it by the user function, lower in the window", 2, {key::kDown, key::kF2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ctx->area().Close();
    std::filesystem::remove(std::filesystem::path(dir) / "nums.dbf");
    Numbers(8);
    ctx->area().SetFilter([this] { return static_cast<int>(ctx->area().GetNum(0)) % 2 == 0; },
                          "NUM%2=0");
    ctx->area().Goto(c.start);
    BrowseSetup s = Window(4);
    std::string shown;  // the highlighted row's NUM and NAME when Esc is read
    uint32_t current = 0;
    s.user_fn = [&](int mode, int) {
      if (mode != 4) return 1;
      if (con().LastKey() == key::kF2) {
        ctx->area().Goto(5);  // the record now fails the filter
        return 2;
      }
      if (con().LastKey() != key::kEsc) return 1;
      current = ctx->area().RecNo();
      return 0;
    };
    Keys(c.keys);
    Check([&] {  // the browse waits for Esc: its highlight is on the screen
      for (int r = 3; r <= 6; ++r)
        if (Attr(r, 0) == kEnhanced) shown = Text(r, 0, 3) + " " + Text(r, 6, 2);
    });
    Keys({key::kEsc});
    Browse(*ctx, s);
    const std::string n = std::to_string(current);
    EXPECT_EQ(shown, "  " + n + " r" + n);
  }
}

TEST_F(BrowseTest, ColumnsScrollSideways) {
  Numbers(1);
  BrowseSetup s = Window(1);
  s.right = 9;  // room for "NUM" (3) + " │ " + "NAME" (4) = 10
  s.columns = {"NUM", "NAME", "NUM*2"};
  s.headings = {"N", "Name", "Dbl"};
  Logging(s);
  Keys({key::kRight, key::kRight, key::kF2, key::kCtrlHome, key::kF2, key::kEsc});
  Browse(*ctx, s);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].column, 3);
  EXPECT_EQ(calls[1].column, 1);
}

TEST_F(BrowseTest, ADataKeyEditsTheCellInPlace) {
  // The glossary's way: the key goes back into the buffer and the field is
  // edited at the current cell, where the console position stands.
  Numbers(2);
  BrowseSetup s = Window(3);
  s.user_fn = [this](int mode, int col) {
    if (mode != 4) return 1;
    int k = con().LastKey();
    if (k == key::kEsc) return 0;
    if (k >= 32 && k < 249) con().Stuff({k});
    EditNamed(*ctx, con().Row(), con().Col(), s_fields[col - 1]);
    return 1;
  };
  Keys({key::kDown, key::kRight, 'Z', 'q', key::kEnter});
  Check([&] { EXPECT_EQ(Text(4, 6, 4), "Zq  "); });
  Keys({key::kEsc});
  Browse(*ctx, s);
  ctx->area().Goto(2);
  EXPECT_EQ(ctx->area().Get(1).str(), "Zq  ");
}

TEST_F(BrowseTest, AppendModeShowsTheBlankRecordAfterTheLast) {
  Numbers(2);
  BrowseSetup s = Window(4);
  Logging(s, [](int mode) { return mode == 4 ? 3 : 1; });
  Keys({key::kIns});
  Check([&] {
    EXPECT_TRUE(ctx->area().Eof());
    EXPECT_EQ(Text(3, 0, 3), "  1");
    EXPECT_EQ(Text(4, 0, 3), "  2");
    EXPECT_EQ(Attr(5, 0), kEnhanced);  // the cursor on the blank row
  });
  Keys({key::kUp, key::kEsc});
  Browse(*ctx, s);
  EXPECT_EQ(calls.back().recno, 2);
}

TEST_F(BrowseTest, PagingKeepsTheScreenRowAndStopsAtTheEnds) {
  Numbers(10);
  BrowseSetup s = Window(3);
  Logging(s);
  Keys({key::kDown, key::kPgDn});
  Check([&] {
    EXPECT_EQ(Text(3, 0, 3), "  4");
    EXPECT_EQ(Attr(4, 0), kEnhanced);  // record 5 on the second row
  });
  Keys({key::kPgDn, key::kPgDn, key::kPgDn});
  Check([&] { EXPECT_EQ(Text(5, 0, 3), " 10"); });
  Keys({key::kEsc});
  Browse(*ctx, s);
  // 2 -> 5 -> 8 -> 10 (bottom row) -> no move: bottom reported once.
  EXPECT_EQ(Modes(), (std::vector<int>{2, 4}));
  EXPECT_EQ(calls[1].recno, 10);
}

}  // namespace
}  // namespace velt

namespace velt {
namespace {

// An index entry that points past the table (a damaged file): the engine's
// fault reaches the error handler once per key, and the rows are not filled
// from a record that did not move.
TEST_F(BrowseTest, AFaultOfTheEngineWhileMovingReachesTheErrorHandler) {
  Numbers(5);
  ctx->areas().set_hooks([&] {
    ExpressionHooks h = ctx->areas().hooks();
    h.compile_key = [this](const std::string&, int) -> KeyFn {
      return [this] { return ctx->area().Get(0); };
    };
    return h;
  }());
  ASSERT_TRUE(ctx->area().CreateIndex("nums.ntx", "NUM", [this] { return ctx->area().Get(0); }).ok());
  ctx->area().Close();
  {
    // The third entry (NUM 3) is made to name record 99.
    std::string path = dir + "/nums.ntx";
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    const long entry = 4096 + 16 + 2 * 12 + 8;  // key of 8 bytes, then the number
    std::fseek(f, entry, SEEK_SET);
    const unsigned char recno[4] = {0, 0, 0, 99};
    std::fwrite(recno, 1, 4, f);
    std::fclose(f);
  }
  ASSERT_TRUE(ctx->area().Use("nums.dbf").ok());
  ASSERT_TRUE(ctx->area().OpenIndex("nums.ntx").ok());
  ASSERT_TRUE(ctx->area().GoTop().ok());
  std::vector<std::string> raised;
  ctx->set_error_handler([&raised](Context&, const ErrorInfo& e) {
    raised.push_back(e.description);
    return ErrorResult{};  // "Пропустить"
  });
  BrowseSetup s = Window(5);
  Logging(s);
  Keys({key::kDown, key::kDown, key::kEsc});
  Browse(*ctx, s);
  ASSERT_FALSE(raised.empty());
  EXPECT_NE(raised[0].find("вне таблицы"_cp), std::string::npos) << raised[0];
  EXPECT_LE(raised.size(), 3u);  // the first drawing and each key at most once
  // Record 2 is not drawn again on the rows below it.
  EXPECT_EQ(Text(3, 0, 3), "  1");
  EXPECT_EQ(Text(4, 0, 3), "  2");
  EXPECT_NE(Text(5, 0, 3), "  2");
  EXPECT_TRUE(screen->ScriptEmpty());
}

// A browse started again (after a new record, a new order) puts the current
// record on the row it had, with the records before it above; near the end
// of the table the window stays full.
TEST_F(BrowseTest, ANewBrowseKeepsTheCurrentRecordsRow) {
  struct Case {
    int remembered;   // row of the last browse
    uint32_t record;  // current record at the start
    int want_row;     // row it is drawn on
    int top_record;   // record on the first row
  } cases[] = {
      {2, 5, 2, 3},   // as it was
      {0, 5, 0, 5},   // on top, as it was
      {3, 2, 1, 1},   // only one record before it
      {0, 9, 2, 7},   // the last record: two before it fill the window
      {1, 10, 3, 7},  // the table ends below it
  };
  Numbers(10);
  for (const Case& c : cases) {
    BrowseSetup s = Window(4);
    int row = c.remembered;
    s.row_memory = &row;
    ASSERT_TRUE(ctx->area().Goto(c.record).ok());
    Check([&] {
      EXPECT_EQ(Text(3 + c.want_row, 0, 3), (c.record < 10 ? "  " : " ") + std::to_string(c.record))
          << c.record;
      EXPECT_EQ(std::stoi(Text(3, 0, 3)), c.top_record) << c.record;
    });
    Keys({key::kDown, key::kEsc});
    Browse(*ctx, s);
    // The row is remembered as the browse moves: Down went one row lower
    // (or scrolled at the bottom).
    EXPECT_EQ(row, std::min(c.want_row + 1, 3)) << c.record;
  }
}

// A window that changes its size reaches a user function that asks for it
// as the key kResized, also when it changed while the user function ran. A
// smaller window under an open dialog leaves the screen as it is until the
// browse waits again.
TEST_F(BrowseTest, AResizeReachesTheUserFunctionThatAsksForIt) {
  Numbers(3);
  for (bool asks : {true, false}) {
    BrowseSetup s = Window(2);
    s.resize_key = asks;
    std::vector<int> keys;
    s.user_fn = [&](int mode, int) {
      if (mode != 4) return 1;
      keys.push_back(con().LastKey());
      if (con().LastKey() == key::kF2) {
        if (asks) {
          // A dialog's own wait meets the resize: it goes on to its key.
          screen->PushResize(26, 85);
          screen->PushKey('a');
          EXPECT_EQ(con().InKey(0), 'a');
          EXPECT_EQ(con().MaxRow(), 29);  // kept while the dialog is open
          EXPECT_EQ(con().MaxCol(), 99);
        }
        screen->PushKey(key::kEsc);
      }
      return con().LastKey() == key::kEsc ? 0 : 1;
    };
    screen->PushResize(asks ? 30 : 24, asks ? 100 : 80);
    Keys({key::kF2});
    Browse(*ctx, s);
    if (asks) {
      EXPECT_EQ(keys, (std::vector<int>{key::kResized, key::kF2, key::kResized, key::kEsc}));
      EXPECT_EQ(con().MaxRow(), 25);
      EXPECT_EQ(con().MaxCol(), 84);
    } else {
      EXPECT_EQ(keys, (std::vector<int>{key::kF2, key::kEsc}));
      EXPECT_EQ(con().MaxRow(), 25);  // smaller, but no wait asked for it
    }
  }
  EXPECT_EQ(con().size_changes(), 2);
}

}  // namespace
}  // namespace velt
