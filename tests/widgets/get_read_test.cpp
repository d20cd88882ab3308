// Field editing driven by scripted keys: what ends a read, what is written
// back, and how the fields look while they are edited.
#include "runtime/widgets/get_read.h"

#include "runtime/console/key_codes.h"
#include "runtime/platform/cp866.h"
#include "tests/widgets/widget_fixture.h"

namespace velt {
namespace {

class GetReadTest : public WidgetTest {
 protected:
  GetReadTest() { con().SetColor("w/b,gr+/r,,,n/w"); }
  static constexpr uint8_t kEnhanced = 0x4E, kUnselected = 0x70;
};

TEST_F(GetReadTest, HowTheReadEndsAndWhatTheVariableHolds) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    int want_key;
    double want;
    bool updated;
  } cases[] = {
      {"Enter keeps the typed value", {'5', key::kEnter}, key::kEnter, 5, true},
      {"Esc after typing leaves it", {'5', '6', key::kEsc}, key::kEsc, 1234, false},
      {"Enter alone changes nothing", {key::kEnter}, key::kEnter, 1234, false},
      {"Down leaves the only field", {key::kRight, '9', key::kDown}, key::kDown, 1934, true},
      {"a full field ends with its last key", {'4', '3', '2', '1'}, '1', 4321, true},
      {"Ctrl-W saves", {'7', key::kCtrlW}, key::kCtrlW, 7, true},
  };
  for (const Case& c : cases) {
    ctx->vars().SetPublic("AMOUNT", Value::Num(1234, 4, 0));
    Keys(c.keys);
    ReadSession read(*ctx);
    read.Add(GetField::Var(5, 10, "AMOUNT"));
    EXPECT_EQ(read.Run(), c.want_key) << c.name;
    EXPECT_EQ(con().LastKey(), c.want_key) << c.name;
    EXPECT_DOUBLE_EQ(ctx->vars().Find("AMOUNT")->num(), c.want) << c.name;
    EXPECT_EQ(read.Updated(), c.updated) << c.name;
  }
}

TEST_F(GetReadTest, StuffedFirstKeyStartsAFreshValue) {
  // The card form puts the typed key back into the buffer before the read.
  Value name = Value::Char("Станок   "_cp);
  con().StuffText("Ф"_cp);
  Keys({'a', key::kEnter});
  EXPECT_EQ(EditValue(*ctx, 3, 3, name), key::kEnter);
  EXPECT_EQ(name.str(), "Фa       "_cp);
}

TEST_F(GetReadTest, TheEditedFieldIsEnhancedTheOthersUnselected) {
  Value low = Value::Num(0, 5, 0), high = Value::Num(0, 5, 0);
  Check([&] {
    EXPECT_EQ(Attr(4, 10), kEnhanced);
    EXPECT_EQ(Attr(6, 10), kUnselected);
    EXPECT_EQ(screen->cursor_row(), 4);
    EXPECT_EQ(screen->cursor_col(), 10);
  });
  Keys({'3', key::kEnter});
  Check([&] {
    EXPECT_EQ(Attr(4, 10), kUnselected);
    EXPECT_EQ(Text(4, 10, 5), "    3");  // reformatted on leaving
    EXPECT_EQ(Attr(6, 10), kEnhanced);
  });
  Keys({'8', key::kUp, key::kRight, key::kDel, key::kCtrlW});
  ReadSession read(*ctx);
  read.Add(GetField::Ref(4, 10, &low));
  read.Add(GetField::Ref(6, 10, &high));
  EXPECT_EQ(read.Run(), key::kCtrlW);
  // Up went back to the first bound, which keeps its value.
  EXPECT_DOUBLE_EQ(high.num(), 8);
  EXPECT_DOUBLE_EQ(low.num(), 3);
  EXPECT_TRUE(read.Updated());
  EXPECT_EQ(Attr(4, 10), kUnselected);
}

TEST_F(GetReadTest, UpOnTheFirstFieldAndEnterOnTheLastEndTheRead) {
  Value a = Value::Char("x"), b = Value::Char("y");
  Keys({key::kUp});
  ReadSession r1(*ctx);
  r1.Add(GetField::Ref(1, 1, &a));
  r1.Add(GetField::Ref(2, 1, &b));
  EXPECT_EQ(r1.Run(), key::kUp);
  Keys({key::kEnter, key::kEnter});
  ReadSession r2(*ctx);
  r2.Add(GetField::Ref(1, 1, &a));
  r2.Add(GetField::Ref(2, 1, &b));
  EXPECT_EQ(r2.Run(), key::kEnter);
  EXPECT_TRUE(screen->ScriptEmpty());
}

TEST_F(GetReadTest, InsertModeIsSharedAndToggledByIns) {
  Value v = Value::Char("abc");
  EXPECT_FALSE(ReadInsert(*ctx));
  Keys({key::kRight, key::kIns, 'X', key::kEnter});
  EditValue(*ctx, 0, 0, v);
  EXPECT_TRUE(ReadInsert(*ctx));
  EXPECT_EQ(v.str(), "aXb");
  EXPECT_TRUE(SetReadInsert(*ctx, false));
}

TEST_F(GetReadTest, AnImpossibleDateIsRefusedUntilCorrected) {
  Value d = Value::DateV(Date());
  Keys({'3', '1', '0', '2', '9', '6'});  // no 31 February; the full field tries to leave
  Keys({key::kHome, '2', '8', key::kEnter});
  EditValue(*ctx, 0, 0, d);
  EXPECT_EQ(screen->bells(), 1);
  EXPECT_EQ(d.date(), Date::FromYmd(1996, 2, 28));
}

TEST_F(GetReadTest, WhenSkipsAndValidHolds) {
  Value a = Value::Num(1, 3, 0), b = Value::Num(2, 3, 0), c = Value::Num(3, 3, 0);
  int valid_calls = 0;
  ReadSession read(*ctx);
  GetField fa = GetField::Ref(1, 0, &a);
  fa.valid = [&] { return ++valid_calls > 1; };  // refuses once
  GetField fb = GetField::Ref(2, 0, &b);
  fb.when = [] { return false; };
  read.Add(fa);
  read.Add(fb);
  read.Add(GetField::Ref(3, 0, &c));
  Keys({'7', key::kEnter, key::kEnter, '9', key::kEnter});
  read.Run();
  EXPECT_EQ(valid_calls, 2);
  EXPECT_DOUBLE_EQ(a.num(), 7);
  EXPECT_DOUBLE_EQ(b.num(), 2);  // skipped
  EXPECT_DOUBLE_EQ(c.num(), 9);
}

TEST_F(GetReadTest, PicturesShapeTheField) {
  Value code = Value::Char("      ");
  Keys({'a', 'b', 'c', 'd', 'e'});  // the literal is stepped over; the fifth key fills it
  EXPECT_EQ(EditValue(*ctx, 0, 0, code, "@! XX-XXX"), 'e');
  EXPECT_EQ(code.str(), "AB-CDE");
  EXPECT_EQ(Text(0, 0, 6), "AB-CDE");
}

TEST_F(GetReadTest, FieldsAreWrittenThroughTheTable) {
  MakeTable("config.dbf", {{"DEBET", FieldType::kNumeric, 4, 0}, {"NAME", FieldType::kChar, 8, 0}},
            {{Value::Num(1, 4, 0), Value::Char("abc")}});
  Keys({'8', '0', key::kEnter});
  EXPECT_EQ(EditNamed(*ctx, 2, 2, "A->DEBET"), key::kEnter);
  Keys({'Z', key::kEnter});
  EXPECT_EQ(EditNamed(*ctx, 3, 2, "NAME"), key::kEnter);
  EXPECT_DOUBLE_EQ(ctx->area().Get(0).num(), 80);
  EXPECT_EQ(ctx->area().Get(1).str(), "Z       ");
  // A value that does not fit goes to the error handler and writes nothing.
  int faults = 0;
  ctx->set_error_handler([&](Context&, const ErrorInfo&) {
    ++faults;
    return ErrorResult{};
  });
  Value wide = Value::Num(0, 6, 0);
  ReadSession read(*ctx);
  read.Add(GetField::OfField(2, 2, 1, 0, "999999"));
  Keys({'1', '2', '3', '4', '5', '6'});
  read.Run();
  EXPECT_EQ(faults, 1);
  EXPECT_DOUBLE_EQ(ctx->area().Get(0).num(), 80);
}

// A grid cell keeps what fits: characters typed past its width are refused
// with the bell instead of ending the edit and starting the cell over.
TEST_F(GetReadTest, AGridCellRefusesTypingPastItsWidth) {
  MakeTable("names.dbf", {{"NAME", FieldType::kChar, 5, 0}}, {{Value::Char("old")}});
  ctx->console().SetPos(3, 4);
  Keys({'a', 'b', 'c', 'd', 'e', 'f', 'g'});
  Check([&] { EXPECT_EQ(screen->bells(), 2); });
  Keys({key::kLeft, 'X', key::kEnter});
  EXPECT_EQ(EditCellInPlace(*ctx, 1, 0), key::kEnter);
  EXPECT_EQ(ctx->area().Get(0).str(), "abcXe");
  EXPECT_EQ(screen->bells(), 2);
  // An ordinary field still ends when it is full.
  Keys({'1', '2', '3', '4', '5'});
  EXPECT_EQ(EditNamed(*ctx, 3, 4, "NAME"), '5');
}

}  // namespace
}  // namespace velt
