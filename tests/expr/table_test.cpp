// The evaluator over open tables: field resolution, aliases, assignments to
// fields, and keys and filters given to the table engine as texts.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/platform/cp866.h"
#include "tests/expr/expr_fixture.h"

namespace velt::testing {
namespace {

namespace fs = std::filesystem;

class TableExprTest : public ExprTest {
 protected:
  TableExprTest() {
    dir_ = fs::temp_directory_path() /
           ("velt_expr_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ctx().areas().set_working_dir(dir_.string());
  }
  ~TableExprTest() override {
    ctx().areas().CloseAll();
    fs::remove_all(dir_);
  }

  // Writes `file` with the fields and rows (values in field order) and opens
  // it in `area`.
  void MakeTable(int area, const std::string& file, const std::vector<FieldDesc>& fields,
                 const std::vector<std::vector<Value>>& rows, const std::string& alias = {}) {
    ASSERT_TRUE(ctx().areas().Create(file, fields).ok());
    WorkArea& a = ctx().areas().area(area);
    OpenOptions opts;
    opts.alias = alias;
    ASSERT_TRUE(a.Use(file, opts).ok());
    for (const auto& row : rows) {
      ASSERT_TRUE(a.AppendBlank().ok());
      for (std::size_t i = 0; i < row.size(); ++i)
        ASSERT_TRUE(a.Put(static_cast<int>(i), row[i]).ok());
    }
    ASSERT_TRUE(a.GoTop().ok());
  }

  void MakeAssets() {
    MakeTable(1, "velt.dbf",
              {{"NUMBER", FieldType::kNumeric, 6, 0},
               {"DIVISION", FieldType::kChar, 10, 0},
               {"DEBET", FieldType::kNumeric, 12, 2},
               {"ISNEW", FieldType::kLogical, 1, 0},
               {"T_DATE", FieldType::kDate, 8, 0}},
              {{Value::Int(1), Value::Char("SHOP"), Value::Num(1234, 2), Value::Bool(true),
                Value::DateV(Date::FromYmd(1996, 5, 1))},
               {Value::Int(2), Value::Char("OFFICE"), Value::Num(10.5, 2), Value::Bool(false),
                Value::DateV(Date())},
               {Value::Int(3), Value::Char("SHOP"), Value::Num(7.25, 2), Value::Bool(true),
                Value::DateV(Date())},
               {Value::Int(4), Value::Char("SHOPPING"), Value::Num(0, 2), Value::Bool(true),
                Value::DateV(Date())}});
    ctx().areas().Select(1);
  }

  // Record numbers the current area shows from the top.
  std::vector<uint32_t> Visible() {
    std::vector<uint32_t> out;
    WorkArea& a = ctx().area();
    EXPECT_TRUE(a.GoTop().ok());
    while (!a.Eof()) {
      out.push_back(a.RecNo());
      EXPECT_TRUE(a.Skip(1).ok());
    }
    return out;
  }

  fs::path dir_;
};

TEST_F(TableExprTest, FieldsOfTheCurrentRecord) {
  MakeAssets();
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"NUMBER", "N:     1"},
      {"str(NUMBER)", "C:     1"},
      {"str(NUMBER)+str(DEBET)", "C:     1     1234.00"},
      {"debet*2", "N:      2468.00"},
      {"DIVISION", "C:SHOP      "},
      {"division='SHOP'", "L:T"},
      {"division=='SHOP'", "L:F"},
      {"trim(division)=='SHOP'", "L:T"},
      {"isnew", "L:T"},
      {"dtoc(t_date)", "C:01.05.96"},
      {"A->NUMBER", "N:     1"},
      {"VELT->DEBET", "N:     1234.00"},
      {"iif(delete(),chr(16),' ')", "C: "},
      {"recno()", "N:         1"},
      {"reccount()", "N:         4"},
      {"fcount()", "N:         5"},
      {"fieldname(2)", "C:DIVISION"},
      {"alias()", "C:VELT"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(Eval(text), want) << text;

  ASSERT_TRUE(ctx().area().Delete().ok());
  EXPECT_EQ(Eval("iif(delete(),chr(16),' ')"), "C:\x10");
  EXPECT_EQ(Eval("deleted()"), "L:T");
  ASSERT_TRUE(ctx().area().Skip(1).ok());
  EXPECT_EQ(Eval("iif(delete(),chr(16),' ')"), "C: ");
  EXPECT_EQ(Eval("NUMBER"), "N:     2");
}

TEST_F(TableExprTest, FieldsComeBeforeVariablesAndMNamesVariables) {
  MakeAssets();
  ctx().vars().SetPublic("NUMBER", Value::Int(99));
  EXPECT_EQ(Eval("NUMBER"), "N:     1");
  EXPECT_EQ(Eval("M->NUMBER"), "N:        99");
  // Outside the table the same compiled text reads the variable.
  ctx().areas().Select(2);
  EXPECT_EQ(Eval("NUMBER"), "N:        99");
  EXPECT_EQ(Eval("A->NUMBER"), "N:     1");
  EXPECT_EQ(ErrorOf("A->NO_FIELD"), gen::kNoVar);
}

TEST_F(TableExprTest, ANewTableInTheAreaIsNoticed) {
  MakeAssets();
  auto code = ctx().eval().Compile("DIVISION");
  EXPECT_EQ(Show(ctx().eval().Run(*code)), "C:SHOP      ");
  // Another table in the same area with the field at another place.
  MakeTable(1, "other.dbf",
            {{"X", FieldType::kNumeric, 3, 0}, {"DIVISION", FieldType::kChar, 4, 0}},
            {{Value::Int(1), Value::Char("ABCD")}});
  EXPECT_EQ(Show(ctx().eval().Run(*code)), "C:ABCD");
  // And one without it: the name falls back to a variable.
  MakeTable(1, "third.dbf", {{"DIVISION2", FieldType::kChar, 4, 0}}, {{Value::Char("ZZZZ")}});
  ctx().vars().SetPublic("DIVISION", Value::Char("var"));
  EXPECT_EQ(Show(ctx().eval().Run(*code)), "C:var");
}

// Filters and keys of one field take a short way on the record's bytes; it
// must follow the table now open, its field's place and type included.
TEST_F(TableExprTest, QuickConditionsAndKeysFollowANewTableInTheArea) {
  MakeAssets();
  CondFn shop = ctx().eval().ConditionOf("DIVISION = 'SHOP'");
  CondFn small = ctx().eval().ConditionOf("X < 5");
  KeyFn key = ctx().eval().KeyOf("DIVISION");
  EXPECT_TRUE(shop());
  EXPECT_EQ(Show(key()), "C:SHOP      ");
  MakeTable(1, "other.dbf",
            {{"X", FieldType::kNumeric, 3, 0}, {"DIVISION", FieldType::kChar, 4, 0}},
            {{Value::Int(7), Value::Char("SHOX")}});
  EXPECT_FALSE(shop());
  EXPECT_FALSE(small());
  EXPECT_EQ(Show(key()), "C:SHOX");
  // The same name as a number now: compared as one.
  MakeTable(1, "third.dbf", {{"X", FieldType::kNumeric, 3, 0}}, {{Value::Int(4)}});
  EXPECT_TRUE(small());
  EXPECT_EQ(Show(ctx().eval().KeyOf("X")()), "N:  4");
}

TEST_F(TableExprTest, AssignmentsStoreIntoFields) {
  MakeAssets();
  EXPECT_EQ(Eval("DEBET := 5"), "N:         5");
  EXPECT_EQ(Eval("DEBET"), "N:        5.00");
  EXPECT_EQ(Eval("A->DIVISION := 'NEW'"), "C:NEW");
  EXPECT_EQ(Eval("DIVISION"), "C:NEW       ");
  ctx().eval().AssignByName("A->NUMBER", Value::Int(42));
  EXPECT_EQ(Eval("NUMBER"), "N:    42");

  std::vector<int> faults;
  ctx().set_error_handler([&](Context&, const ErrorInfo& e) {
    faults.push_back(e.gen_code);
    return ErrorResult{};
  });
  Eval("DEBET := 'text'");
  Eval("NUMBER := 12345678");
  EXPECT_EQ(faults, (std::vector<int>{gen::kDataType, gen::kDataWidth}));
  EXPECT_EQ(Eval("NUMBER"), "N:    42");
}

TEST_F(TableExprTest, FilterTextsThroughTheEngine) {
  MakeAssets();
  MakeTable(3, "division.dic", {{"D1", FieldType::kChar, 10, 0}}, {{Value::Char("SHOP")}});
  ctx().areas().Select(1);
  ctx().vars().SetPublic("DFILTER", Value::Char("(ISNEW).and.DEBET>1"));
  const std::vector<std::pair<const char*, std::vector<uint32_t>>> cases = {
      {"DIVISION=\"SHOP\"", {1, 3, 4}},
      {"DIVISION=\"SHOP      \"", {1, 3}},
      {"DIVISION=\"SHOP\".and.NUMBER=3.and.(ISNEW)", {3}},
      {"(.not.ISNEW)", {2}},
      {"T_DATE=ctod('01.05.96')", {1}},
      {"DEBET=10.50", {2}},
      {"A->DIVISION=C->D1.AND.&dFILTER", {1, 3}},
      // The full stop after the name belongs to the substitution.
      {"A->DIVISION=C->D1.AND.&dFILTER..and.DEBET>8", {1}},
  };
  for (const auto& [text, want] : cases) {
    std::string block = std::string("{||") + text + "}";
    BlockPtr b = ctx().eval().CompileBlock(block);
    ctx().area().SetFilter(ctx().eval().ConditionOf(text), b->text());
    EXPECT_EQ(Visible(), want) << text;
  }
  ctx().area().ClearFilter();
  EXPECT_EQ(Visible(), (std::vector<uint32_t>{1, 2, 3, 4}));
}

TEST_F(TableExprTest, IndexKeysFromTextsAndReopening) {
  MakeAssets();
  const std::string key = "str(NUMBER)+DIVISION";
  ASSERT_TRUE(ctx().area().CreateIndex("velt.ntx", key, ctx().eval().KeyOf(key, 1)).ok());
  ASSERT_TRUE(ctx().area().OpenIndex("velt.ntx").ok());  // compiled again through the hooks
  EXPECT_EQ(ctx().area().IndexKey(1), key);
  ASSERT_TRUE(ctx().area().Seek(Value::Char("     3")).ok());
  EXPECT_TRUE(ctx().area().Found());
  EXPECT_EQ(Eval("NUMBER"), "N:     3");
  // The index follows a change made by an assignment.
  Eval("NUMBER := 9");
  ASSERT_TRUE(ctx().area().Seek(Value::Char("     9SHOP")).ok());
  EXPECT_TRUE(ctx().area().Found());

  // A key that does not compile: the hook says so, the open fails.
  ExpressionHooks hooks = ctx().areas().hooks();
  EXPECT_FALSE(static_cast<bool>(hooks.compile_key("str(", 1)));
  EXPECT_TRUE(static_cast<bool>(hooks.compile_key("NUMBER", 1)));
}

TEST_F(TableExprTest, KeysAndConditionsRunInTheirArea) {
  MakeAssets();
  ctx().areas().Select(5);
  KeyFn k = ctx().eval().KeyOf("DIVISION", 1);
  EXPECT_EQ(Show(k()), "C:SHOP      ");
  EXPECT_EQ(ctx().areas().current_number(), 5);
  // A fault inside a condition goes to the handler and reads as false.
  int faults = 0;
  ctx().set_error_handler([&](Context&, const ErrorInfo&) {
    ++faults;
    return ErrorResult{};
  });
  CondFn bad = ctx().eval().ConditionOf("NO_SUCH_NAME > 1", 1);
  EXPECT_FALSE(bad());
  CondFn not_logical = ctx().eval().ConditionOf("NUMBER", 1);
  EXPECT_FALSE(not_logical());
  EXPECT_EQ(faults, 2);
  EXPECT_EQ(ctx().areas().current_number(), 5);
}

TEST_F(TableExprTest, ATableCutShortIsReportedWhenOpened) {
  MakeAssets();
  const std::string path = ctx().area().path();
  ctx().areas().CloseAll();
  fs::resize_file(path, fs::file_size(path) - 20);  // the last record cut
  std::vector<ErrorInfo> told;
  ctx().set_error_handler([&](Context&, const ErrorInfo& e) {
    told.push_back(e);
    return ErrorResult{};
  });
  ASSERT_TRUE(ctx().area().Use("velt.dbf").ok());
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].severity, 1);
  EXPECT_EQ(told[0].gen_code, gen::kCorruption);
  EXPECT_TRUE(told[0].can_default);
  // Going on: the records really in the file are there.
  EXPECT_EQ(Visible(), (std::vector<uint32_t>{1, 2, 3}));
}

TEST_F(TableExprTest, DamagedNumbersAreReportedOncePerOpen) {
  MakeAssets();
  const std::string path = ctx().area().path();
  const uint16_t header = 32 + 5 * 32 + 1, record = 1 + 6 + 10 + 12 + 1 + 8;
  ctx().areas().CloseAll();
  {
    // NUMBER of records 2 and 3 overwritten with text that is no number.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    for (int r : {1, 2}) {
      f.seekp(header + r * record + 1);
      f.write("ab1c  ", 6);
    }
  }
  std::vector<ErrorInfo> told;
  ctx().set_error_handler([&](Context&, const ErrorInfo& e) {
    told.push_back(e);
    return ErrorResult{};
  });
  ASSERT_TRUE(ctx().area().Use("velt.dbf").ok());
  std::vector<std::string> numbers;
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_TRUE(ctx().area().GoTop().ok());
    while (!ctx().area().Eof()) {
      numbers.push_back(Eval("NUMBER"));
      ASSERT_TRUE(ctx().area().Skip(1).ok());
    }
  }
  EXPECT_EQ(numbers[1], "N:     0");  // the read goes on with 0
  EXPECT_EQ(numbers[3], "N:     4");
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].gen_code, gen::kCorruption);
  EXPECT_TRUE(told[0].can_default);
  // Opened again, the damage is told again.
  ASSERT_TRUE(ctx().area().Use("velt.dbf").ok());
  ASSERT_TRUE(ctx().area().Goto(2).ok());
  Eval("NUMBER");
  EXPECT_EQ(told.size(), 2u);
}

TEST_F(TableExprTest, ASkippedFaultIsAskedOncePerKeyNotPerRecord) {
  MakeAssets();
  std::vector<std::string> asked;
  ctx().set_error_handler([&](Context&, const ErrorInfo& e) {
    asked.push_back(e.operation);
    return ErrorResult{ErrorResult::Action::kDefault, Value::Char("?")};
  });
  // An index built on a key naming a missing field: one alert, not one per
  // record; every record gets the default the handler gave.
  ASSERT_TRUE(
      ctx().area().CreateIndex("bad.ntx", "NO_SUCH", ctx().eval().KeyOf("NO_SUCH", 1)).ok());
  EXPECT_EQ(asked, (std::vector<std::string>{"NO_SUCH"}));
  // A filter the same way; a different fault from the same text is asked again.
  asked.clear();
  const std::string cond = "iif(NUMBER=2, DEBET+'x', NO_SUCH) > 1";
  ctx().area().SetFilter(ctx().eval().ConditionOf(cond, 1), cond);
  EXPECT_TRUE(Visible().empty());
  EXPECT_EQ(asked.size(), 2u);
  ctx().area().ClearFilter();
}

}  // namespace
}  // namespace velt::testing
