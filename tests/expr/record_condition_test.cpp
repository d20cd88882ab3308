// Conditions compiled against a table's layout against the full evaluation
// of the same texts: the same records pass, the same faults reach the
// handler in the same order, over records that exercise the edges (blank,
// negative, starred and damaged numbers, deleted records, wide fields,
// texts with SET EXACT on and off, the end of the file, an empty table).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/expr/expr_fixture.h"

namespace velt::testing {
namespace {

namespace fs = std::filesystem;

// SMALL N(3) NUMBER N(6) DEBET N(12,2) NAME C(10) OK L BIG N(20,4) WHEN D.
const std::vector<FieldDesc> kFields = {
    {"SMALL", FieldType::kNumeric, 3, 0},  {"NUMBER", FieldType::kNumeric, 6, 0},
    {"DEBET", FieldType::kNumeric, 12, 2}, {"NAME", FieldType::kChar, 10, 0},
    {"OK", FieldType::kLogical, 1, 0},     {"BIG", FieldType::kNumeric, 20, 4},
    {"WHEN", FieldType::kDate, 8, 0}};

// One record as its bytes: the deleted mark, then each field's text.
struct Row {
  bool deleted;
  std::vector<std::string> fields;
};

// Spellings the engine writes and others a table may hold (another
// program's, or damage).
const std::vector<Row> kRows = {
    {false, {"  5", "     1", "      100.00", "ABC       ", "T", "         123456.7890", "19960501"}},
    {false, {" -3", "     2", "       -7.25", "AB        ", "F", "             -0.0001", "        "}},
    {true, {"  0", "     0", "        0.00", "B         ", "T", "                0.00", "19960101"}},
    {false, {"   ", "      ", "            ", "          ", " ", "                    ", "        "}},
    {false, {"***", "******", "************", "C         ", "F", "********************", "        "}},
    {false, {" 12", "3     ", "12.5        ", "abc       ", "Y", " 99999999999999.9999", "        "}},
    {false, {"1 2", "    +4", "   -.5      ", "ABCDEFGHIJ", "t", "-1.5                ", "        "}},
    {true, {" 99", "999999", "999999999.99", "ZZZ       ", "F", "1e5                 ", "        "}},
    {false, {" -0", "    -0", "       -0.00", "A B       ", "N", "                  -0", "        "}},
};

class RecordConditionTest : public ::testing::Test {
 protected:
  RecordConditionTest() {
    dir_ = fs::temp_directory_path() /
           ("velt_cond_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~RecordConditionTest() override { fs::remove_all(dir_); }

  // Writes t.dbf with `rows`, its bytes exactly as given.
  void WriteTable(const std::vector<Row>& rows) {
    Context ctx(std::make_unique<HeadlessBackend>());
    ctx.areas().set_working_dir(dir_.string());
    ASSERT_TRUE(ctx.areas().Create("t.dbf", kFields).ok());
    WorkArea& a = ctx.areas().area(1);
    ASSERT_TRUE(a.Use("t.dbf").ok());
    for (std::size_t r = 0; r < rows.size(); ++r) ASSERT_TRUE(a.AppendBlank().ok());
    a.Close();
    std::fstream f(dir_ / "t.dbf", std::ios::in | std::ios::out | std::ios::binary);
    unsigned char head[12];
    f.read(reinterpret_cast<char*>(head), sizeof head);
    const int header = head[8] | head[9] << 8, length = head[10] | head[11] << 8;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      std::string bytes(rows[r].deleted ? "*" : " ");
      for (const std::string& field : rows[r].fields) bytes += field;
      ASSERT_EQ(bytes.size(), static_cast<std::size_t>(length));
      f.seekp(header + static_cast<std::streamoff>(r) * length);
      f.write(bytes.data(), length);
    }
  }

  // What the condition gives on every record (Goto each, then at the end of
  // the file) and in a filtered pass, with the faults the handler saw.
  struct Outcome {
    std::string per_record;  // one letter a record: T, F
    std::vector<uint32_t> visible;
    std::vector<int> faults;  // generic codes, in order
    uint64_t compiled = 0;    // records the compiled condition decided
    bool operator==(const Outcome& o) const {
      return per_record == o.per_record && visible == o.visible && faults == o.faults;
    }
  };
  Outcome Run(const std::string& text, bool fast, bool exact = false, int area = 0) {
    Context ctx(std::make_unique<HeadlessBackend>());
    ctx.areas().set_working_dir(dir_.string());
    ctx.eval().set_fast_paths(fast);
    ctx.settings().exact = exact;
    ctx.vars().SetPublic("LIMIT", Value::Int(3));
    ctx.functions().Register("TWICE", [](Context&, Args a) {
      return Value::Num(a.empty() || !a[0].is_num() ? 0 : a[0].num() * 2, 2);
    });
    Outcome out;
    ctx.set_error_handler([&](Context&, const ErrorInfo& e) {
      out.faults.push_back(e.gen_code);
      return ErrorResult{};
    });
    WorkArea& a = ctx.areas().area(2);
    EXPECT_TRUE(a.Use("t.dbf").ok());
    ctx.areas().Select(area ? 1 : 2);  // area 0: the table's area is the current one
    CondFn cond = ctx.eval().ConditionOf(text, area);
    for (uint32_t r = 1; r <= a.RecCount() + 1; ++r) {
      EXPECT_TRUE(a.Goto(r).ok());
      out.per_record += cond() ? 'T' : 'F';
    }
    a.SetFilter(cond, text);
    EXPECT_TRUE(a.GoTop().ok());
    for (int guard = 0; !a.Eof() && guard < 100; ++guard) {
      out.visible.push_back(a.RecNo());
      EXPECT_TRUE(a.Skip(1).ok());
    }
    out.compiled = ctx.eval().compiled_condition_runs();
    return out;
  }

  fs::path dir_;
};

TEST_F(RecordConditionTest, CompiledAndFullEvaluationAgree) {
  WriteTable(kRows);
  std::string overflow = "DEBET";
  for (int i = 0; i < 16; ++i) overflow += " * 100000000000000000000";
  // An overflow is the evaluator's error (infinity less infinity would be
  // NaN, which compares as greater).
  overflow = overflow + " - " + overflow + " > 0";
  struct Case {
    std::string text;
    bool compiled;  // decided (on some records) by the compiled condition
  } cases[] = {
      {"DEBET > 50", true},
      {"DEBET < 0", true},
      {"DEBET = 0", true},
      {"DEBET = -0.5", true},
      {"DEBET >= 100 .OR. NUMBER = 2", true},
      {"-DEBET < -5", true},
      {"SMALL >= 5 .AND. NAME = 'AB'", true},
      {"SMALL + NUMBER - 1 <> 5", true},
      {"DEBET * 2 / 4 > 10", true},
      {"DEBET / NUMBER > 1", true},  // zero divisors go to the handler
      {overflow, true},
      {"BIG > 1000", true},
      {"BIG < 0", true},
      {"NAME == 'ABC       '", true},
      {"NAME == 'ABC'", true},
      {"'ABC' == NAME", true},
      {"NAME = 'ABC'", true},
      {"NAME < 'B'", true},
      {"NAME >= 'ab'", true},
      {"'B' $ NAME", true},
      {"NAME $ 'xxABC       yy'", true},
      {"'' $ NAME", true},
      {"NAME = ''", true},
      {"OK", true},
      {".NOT. OK", true},
      {"OK = .T.", true},
      {"OK <> .F. .AND. DEBET > 0", true},
      {"DELETED()", true},
      {"!DELETE() .AND. NUMBER > 0", true},
      {".T.", true},
      {"1 = 1", true},
      // Outside the compiled set: the full evaluation, as before.
      {"NUMBER > LIMIT", false},
      {"M->LIMIT > NUMBER", false},
      {"B->NUMBER > 1", false},
      {"TWICE(DEBET) > 100", false},
      {"WHEN = ctod('01.05.96')", false},
      {"DEBET % 2 = 0", false},
      {"NAME + 'X' = 'ABC'", false},
      // Faults on every record: a wrong type, an unknown name, not a logical.
      {"NUMBER > 'A'", false},
      {"NOSUCH > 1", false},
      {"DEBET", false},
      {"DEBET $ NAME", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    for (bool exact : {false, true}) {
      Outcome fast = Run(c.text, true, exact), full = Run(c.text, false, exact);
      EXPECT_TRUE(fast == full) << "fast " << fast.per_record << " full " << full.per_record;
      EXPECT_EQ(fast.compiled > 0, c.compiled);
      EXPECT_EQ(full.compiled, 0u);
    }
  }
  // The faults really happen (the comparison above is not of two silences).
  EXPECT_FALSE(Run(overflow, false).faults.empty());
  EXPECT_FALSE(Run("DEBET / NUMBER > 1", false).faults.empty());
  // The condition of another area runs there whatever area is current.
  Outcome fast = Run("DEBET > 50", true, false, 2), full = Run("DEBET > 50", false, false, 2);
  EXPECT_TRUE(fast == full);
  EXPECT_GT(fast.compiled, 0u);
}

// The records the compiled condition hands on (numbers in other spellings)
// are decided by the full evaluation; the ones it takes, by itself.
TEST_F(RecordConditionTest, OtherSpellingsGoToTheFullEvaluation) {
  WriteTable(kRows);
  Outcome o = Run("DEBET > 50", true);
  EXPECT_EQ(o.per_record, "TFFFFFFTFF");
  // Stars read as 0, "12.5        " and "   -.5      " are read in full; the
  // damaged record's fault is told once.
  EXPECT_EQ(o.faults, std::vector<int>{});
  Outcome damaged = Run("SMALL > 0", true);
  EXPECT_EQ(damaged.per_record, "TFFFFTFTFF");
  EXPECT_EQ(damaged.faults.size(), 1u);
}

// A number within rounding noise of the field's is equal to it, on both
// sides of the comparison's edge.
TEST_F(RecordConditionTest, NumbersWithinRoundingNoise) {
  WriteTable(kRows);
  for (int k = -40; k <= 40; k += 3) {
    char lit[64];
    std::snprintf(lit, sizeof lit, "%.15f", 100.0 + k * 1e-11);
    for (const char* op : {" = ", " < ", " >= ", " <> "}) {
      std::string text = std::string("DEBET") + op + lit;
      SCOPED_TRACE(text);
      Outcome fast = Run(text, true), full = Run(text, false);
      EXPECT_TRUE(fast == full) << "fast " << fast.per_record << " full " << full.per_record;
      EXPECT_GT(fast.compiled, 0u);
    }
  }
}

TEST_F(RecordConditionTest, EmptyTable) {
  WriteTable({});
  Outcome fast = Run("DEBET > 50", true), full = Run("DEBET > 50", false);
  EXPECT_TRUE(fast == full);
  EXPECT_EQ(fast.per_record, "F");
  EXPECT_TRUE(fast.visible.empty());
}

// A field changed during a filtered pass, a table opened in place of another,
// a function registered over DELETED(), a change made by another station:
// each is seen at once.
TEST_F(RecordConditionTest, ChangesDuringAPassAreSeen) {
  WriteTable(kRows);
  Context ctx(std::make_unique<HeadlessBackend>());
  ctx.areas().set_working_dir(dir_.string());
  WorkArea& a = ctx.area();
  OpenOptions shared;
  shared.shared = true;
  ASSERT_TRUE(a.Use("t.dbf", shared).ok());
  CondFn cond = ctx.eval().ConditionOf("DEBET > 50 .AND. !DELETED()");
  CondFn plain = ctx.eval().ConditionOf("DEBET > 50");
  ASSERT_TRUE(a.Goto(1).ok());
  EXPECT_TRUE(cond());
  ASSERT_TRUE(a.RLock());
  ASSERT_TRUE(a.Put(2, Value::Num(10, 2)).ok());  // the record buffer changes
  EXPECT_FALSE(cond());
  ASSERT_TRUE(a.Put(2, Value::Num(60, 2)).ok());
  EXPECT_TRUE(cond());
  ASSERT_TRUE(a.Delete().ok());
  EXPECT_FALSE(cond());
  ASSERT_TRUE(a.Recall().ok());
  ASSERT_TRUE(a.Commit().ok());
  a.Unlock();

  // Another station writes record 2.
  {
    Context other(std::make_unique<HeadlessBackend>());
    other.areas().set_working_dir(dir_.string());
    WorkArea& b = other.area();
    ASSERT_TRUE(b.Use("t.dbf", shared).ok());
    ASSERT_TRUE(b.Goto(2).ok());
    ASSERT_TRUE(b.RLock());
    ASSERT_TRUE(b.Put(2, Value::Num(500, 2)).ok());
    ASSERT_TRUE(b.Commit().ok());
    b.Unlock();
  }
  ASSERT_TRUE(a.Goto(2).ok());
  EXPECT_TRUE(cond());

  // DELETED() taken over by an application function: the condition calls it.
  int calls = 0;
  ctx.functions().Register("DELETED", [&](Context&, Args) {
    ++calls;
    return Value::Bool(true);
  });
  EXPECT_FALSE(cond());
  EXPECT_EQ(calls, 1);

  // Another table in the area, DEBET elsewhere in its records.
  ASSERT_TRUE(ctx.areas().Create("u.dbf", {{"NAME", FieldType::kChar, 30, 0},
                                           {"DEBET", FieldType::kNumeric, 8, 2}})
                  .ok());
  ASSERT_TRUE(a.Use("u.dbf").ok());
  ASSERT_TRUE(a.AppendBlank().ok());
  ASSERT_TRUE(a.Put(0, Value::Char("999999999999")).ok());
  ASSERT_TRUE(a.Put(1, Value::Num(7, 2)).ok());
  const uint64_t before = ctx.eval().compiled_condition_runs();
  EXPECT_FALSE(plain());
  ASSERT_TRUE(a.Put(1, Value::Num(70, 2)).ok());
  EXPECT_TRUE(plain());
  EXPECT_EQ(ctx.eval().compiled_condition_runs(), before + 2);
}

}  // namespace
}  // namespace velt::testing
