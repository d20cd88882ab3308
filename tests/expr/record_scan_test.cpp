// SUM / COUNT and LOCATE run as one pass over the table's bytes against the
// record loop they are defined by (GoTop, the callables on each record,
// Skip) and against the full evaluation: the same sum to the bit, count,
// faults in the same order, record pointer and flags afterwards. The table
// holds blank, negative, starred and damaged numbers and deleted records,
// many times over so that the pass goes on after the records it hands back.
// Each case runs twice: on one thread, and with the records shared out in
// small blocks among helper threads (WorkArea::BlockVisitor).
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/expr/evaluator.h"
#include "runtime/table/pass_settings.h"
#include "tests/expr/expr_fixture.h"

namespace velt::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<FieldDesc> kFields = {{"SMALL", FieldType::kNumeric, 3, 0},
                                        {"DEBET", FieldType::kNumeric, 12, 2},
                                        {"NAME", FieldType::kChar, 10, 0},
                                        {"OK", FieldType::kLogical, 1, 0}};

// Deleted mark, SMALL, DEBET, NAME, OK: the engine's spellings and others
// a table may hold (another program's, or damage).
struct Row {
  bool deleted;
  const char* small;
  const char* debet;
  const char* name;
  const char* ok;
};
const std::vector<Row> kRows = {
    {false, "  5", "      100.00", "ABC       ", "T"},
    {false, " -3", "       -7.25", "AB        ", "F"},
    {true, "  0", "        0.00", "B         ", "T"},
    {false, "   ", "            ", "          ", " "},
    {false, "***", "************", "C         ", "F"},
    {false, " 12", "12.5        ", "abc       ", "Y"},
    {false, "1 2", "   -.5      ", "ABCDEFGHIJ", "t"},
    {true, " 99", "999999999.99", "ZZZ       ", "F"},
    {false, " -0", "       -0.00", "A B       ", "N"},
};

struct Outcome {
  double sum = 0;
  uint32_t count = 0;
  bool ok = true;
  std::vector<int> faults;
  uint32_t recno = 0;
  bool eof = false, bof = false, found = false;
  bool operator==(const Outcome& o) const {
    return std::memcmp(&sum, &o.sum, sizeof sum) == 0 && count == o.count && ok == o.ok &&
           faults == o.faults && recno == o.recno && eof == o.eof && bof == o.bof &&
           found == o.found;
  }
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  os << "sum " << o.sum << " count " << o.count << " ok " << o.ok << " faults";
  for (int f : o.faults) os << ' ' << f;
  return os << " recno " << o.recno << " eof " << o.eof << " bof " << o.bof << " found " << o.found;
}

enum class Way { kPass, kLoop, kFull };

struct Case {
  const char* filter;  // "" none
  const char* expr;    // "" COUNT
  const char* cond;    // "" none
};

class RecordScanTest : public ::testing::TestWithParam<bool> {
 protected:
  RecordScanTest() : saved_(pass_settings()) {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& ch : name)
      if (ch == '/') ch = '_';
    dir_ = fs::temp_directory_path() / ("velt_scan_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // Blocks of 7 records over 4 threads: block edges fall everywhere in
    // the 9-row pattern, and several blocks are decided at once.
    pass_settings() = GetParam() ? PassSettings{4, 1, 7} : PassSettings{1, 1, 7};
  }
  ~RecordScanTest() override {
    pass_settings() = saved_;
    fs::remove_all(dir_);
  }

  // t.dbf with kRows repeated `times`, the bytes as given.
  void WriteTable(int times) {
    {
      Context ctx(std::make_unique<HeadlessBackend>());
      ctx.areas().set_working_dir(dir_.string());
      ASSERT_TRUE(ctx.areas().Create("t.dbf", kFields).ok());
      WorkArea& a = ctx.areas().area(1);
      ASSERT_TRUE(a.Use("t.dbf").ok());
      for (int r = 0; r < times * static_cast<int>(kRows.size()); ++r)
        ASSERT_TRUE(a.AppendBlank().ok());
    }
    std::fstream f(dir_ / "t.dbf", std::ios::in | std::ios::out | std::ios::binary);
    unsigned char head[12];
    f.read(reinterpret_cast<char*>(head), sizeof head);
    const int header = head[8] | head[9] << 8, length = head[10] | head[11] << 8;
    for (int r = 0; r < times * static_cast<int>(kRows.size()); ++r) {
      const Row& row = kRows[static_cast<std::size_t>(r) % kRows.size()];
      std::string bytes =
          std::string(row.deleted ? "*" : " ") + row.small + row.debet + row.name + row.ok;
      ASSERT_EQ(bytes.size(), static_cast<std::size_t>(length));
      f.seekp(header + static_cast<std::streamoff>(r) * length);
      f.write(bytes.data(), length);
    }
  }

  // A context on t.dbf in area 2 (the current one), faults recorded.
  struct Session {
    Context ctx{std::make_unique<HeadlessBackend>()};
    Outcome out;
    WorkArea& a() { return ctx.areas().area(2); }
  };
  void Open(Session& s, bool fast, const OpenOptions& opts = {}) {
    s.ctx.areas().set_working_dir(dir_.string());
    s.ctx.eval().set_fast_paths(fast);
    s.ctx.vars().SetPublic("LIMIT", Value::Int(3));
    s.ctx.set_error_handler([&s](Context&, const ErrorInfo& e) {
      s.out.faults.push_back(e.gen_code);
      return ErrorResult{};
    });
    ASSERT_TRUE(s.a().Use("t.dbf", opts).ok());
    s.ctx.areas().Select(2);
  }
  static void State(Session& s) {
    s.out.recno = s.a().RecNo();
    s.out.eof = s.a().Eof();
    s.out.bof = s.a().Bof();
    s.out.found = s.a().Found();
  }

  // SUM / COUNT of `c` one of three ways in session `s`.
  static void Sum(Session& s, const Case& c, Way way) {
    try {
      SumOrThrow(s, c, way);
    } catch (const EvalError& e) {  // a text the evaluator refuses
      s.out.ok = false;
      s.out.faults.push_back(-e.info().gen_code);
    }
    State(s);
  }
  static void SumOrThrow(Session& s, const Case& c, Way way) {
    WorkArea& a = s.a();
    Evaluator& ev = s.ctx.eval();
    if (*c.filter) a.SetFilter(ev.ConditionOf(c.filter), c.filter);
    if (way == Way::kLoop) {  // the definition
      KeyFn key = *c.expr ? ev.KeyOf(c.expr, 2) : KeyFn();
      CondFn cond = *c.cond ? ev.ConditionOf(c.cond, 2) : CondFn();
      Status st = a.GoTop();
      while (st.ok() && !a.Eof()) {
        if (!cond || cond()) {
          if (key) {
            Value v = key();
            if (!v.is_num()) {
              st = Status::Error(gen::kDataType, "x");
              break;
            }
            s.out.sum += v.num();
          }
          ++s.out.count;
        }
        st = a.Skip(1);
      }
      s.out.ok = st.ok();
    } else {
      s.out.ok = ev.SumFor(0, c.expr, c.cond, &s.out.sum, &s.out.count).ok();
    }
  }

  Outcome SumOf(const Case& c, Way way, uint64_t* passed = nullptr) {
    Session s;
    Open(s, way != Way::kFull);
    Sum(s, c, way);
    if (passed) *passed = s.ctx.eval().pass_records();
    return s.out;
  }

  PassSettings saved_;
  fs::path dir_;
};

const std::vector<Case> kCases = {
    {"", "DEBET", ""},
    {"DEBET > 50", "DEBET", ""},
    {"", "SMALL * 2 + DEBET - 1", "!DELETED()"},
    {"OK", "", ""},
    {"", "", "NAME = 'AB'"},
    {"NAME = 'AB'", "SMALL", "DEBET < 1000"},
    {"", "DEBET / SMALL", ""},           // division by zero and stars mid-pass
    {"", "SMALL", "DEBET / SMALL > 1"},  // a condition that faults mid-pass
    {"", "SMALL", "SMALL < LIMIT"},      // a variable: not compiled
    {"SMALL > LIMIT", "DEBET", ""},      // nor this filter
    {"", "NAME", ""},                    // not a number: an error
    {"DEBET > 1e300 * 1e300", "DEBET", ""},
};

TEST_P(RecordScanTest, SumAndCountAgreeWithTheRecordLoop) {
  WriteTable(40);
  const uint64_t blocks_before = PassBlocksTaken();
  for (const Case& c : kCases) {
    for (bool exact : {false, true}) {
      SCOPED_TRACE(std::string(c.filter) + " | " + c.expr + " | " + c.cond);
      Outcome pass, loop, full;
      for (Way way : {Way::kPass, Way::kLoop, Way::kFull}) {
        Session s;
        Open(s, way != Way::kFull);
        s.ctx.settings().exact = exact;
        Sum(s, c, way);
        (way == Way::kPass ? pass : way == Way::kLoop ? loop : full) = s.out;
      }
      EXPECT_EQ(pass, loop);
      EXPECT_EQ(pass, full);
    }
  }
  // The pass did the work where everything compiles, and only there.
  uint64_t passed = 0;
  Outcome o = SumOf({"DEBET > 50", "DEBET", ""}, Way::kPass, &passed);
  EXPECT_GT(passed, 200u);  // of 360: the pass goes on after each record it hands back
  EXPECT_TRUE(o.eof);
  EXPECT_EQ(o.recno, 40u * kRows.size() + 1);
  SumOf({"SMALL > LIMIT", "DEBET", ""}, Way::kPass, &passed);
  EXPECT_EQ(passed, 0u);
  // Shared out among threads only when asked to.
  if (GetParam())
    EXPECT_GT(PassBlocksTaken(), blocks_before + 100);
  else
    EXPECT_EQ(PassBlocksTaken(), blocks_before);
}

TEST_P(RecordScanTest, EmptyTable) {
  WriteTable(0);
  Outcome pass = SumOf({"DEBET > 50", "DEBET", ""}, Way::kPass);
  EXPECT_EQ(pass, SumOf({"DEBET > 50", "DEBET", ""}, Way::kLoop));
  EXPECT_EQ(pass.count, 0u);
  EXPECT_TRUE(pass.eof);
  EXPECT_TRUE(pass.bof);
}

// A record changed and not yet written, new records held in memory, a
// record another station appended, an index order (the record loop): each
// counted as the record loop counts it.
TEST_P(RecordScanTest, ChangedAppendedAndOrderedTables) {
  WriteTable(3);
  const Case c{"", "DEBET", "!DELETED()"};
  auto changed = [&](Way way) {
    WriteTable(3);
    Session s;
    Open(s, true);
    EXPECT_TRUE(s.a().Goto(2).ok());
    EXPECT_TRUE(s.a().Put(1, Value::Num(1000, 2)).ok());
    EXPECT_TRUE(s.a().AppendBlank().ok());
    EXPECT_TRUE(s.a().Put(1, Value::Num(0.5, 2)).ok());
    EXPECT_TRUE(s.a().AppendBlank().ok());
    EXPECT_TRUE(s.a().Put(1, Value::Num(0.25, 2)).ok());
    Sum(s, c, way);
    return s.out;
  };
  Outcome pass = changed(Way::kPass);
  EXPECT_EQ(pass, changed(Way::kLoop));
  EXPECT_EQ(pass.count, 3u * 7 + 2);

  OpenOptions shared;
  shared.shared = true;
  auto appended = [&](Way way) {
    WriteTable(3);
    Session s;
    Open(s, true, shared);
    Context other(std::make_unique<HeadlessBackend>());
    other.areas().set_working_dir(dir_.string());
    EXPECT_TRUE(other.area().Use("t.dbf", shared).ok());
    EXPECT_TRUE(other.area().AppendBlank().ok());
    EXPECT_TRUE(other.area().Put(1, Value::Num(7, 2)).ok());
    EXPECT_TRUE(other.area().Commit().ok());
    other.area().Unlock();
    Sum(s, c, way);
    return s.out;
  };
  Outcome shared_pass = appended(Way::kPass);
  EXPECT_EQ(shared_pass, appended(Way::kLoop));
  EXPECT_EQ(shared_pass.count, 3u * 7 + 1);

  auto ordered = [&](Way way, uint64_t* passed) {
    WriteTable(3);
    Session s;
    Open(s, true);
    EXPECT_TRUE(s.a().CreateIndex("d", "DEBET", s.ctx.eval().KeyOf("DEBET")).ok());
    EXPECT_TRUE(s.a().OpenIndex("d").ok());
    Sum(s, c, way);
    *passed = s.ctx.eval().pass_records();
    return s.out;
  };
  uint64_t passed = 0, unused = 0;
  Outcome in_order = ordered(Way::kPass, &passed);
  EXPECT_EQ(in_order, ordered(Way::kLoop, &unused));
  EXPECT_EQ(passed, 0u);
}

// Another program cuts the table short while it is open (past the first
// megabyte the scan reads ahead): the pass reads what is still there and
// fails at the first lost record, as the record loop does, and nothing
// stops the process.
TEST_P(RecordScanTest, ATableCutShortUnderThePassFailsAsTheLoopDoes) {
  const Case c{"DEBET > 50", "DEBET", ""};
  const uint32_t kept = 47000;
  auto cut = [&](Way way) {
    WriteTable(6000);  // 54,000 records of 27 bytes
    Session s;
    Open(s, true);
    EXPECT_TRUE(s.a().GoBottom().ok());  // the records mapped while whole
    EXPECT_TRUE(s.a().GoTop().ok());
    std::error_code ec;
    // Two bytes of the next record stay.
    fs::resize_file(dir_ / "t.dbf", fs::file_size(dir_ / "t.dbf") - (54000 - kept) * 27 + 1, ec);
    EXPECT_FALSE(ec);
    Sum(s, c, way);
    return s.out;
  };
  Outcome pass = cut(Way::kPass);
  EXPECT_EQ(pass, cut(Way::kLoop));
  EXPECT_FALSE(pass.ok);
  EXPECT_EQ(pass.recno, kept);  // on the last record read
}

TEST_P(RecordScanTest, LocateAgreesWithTheRecordLoop) {
  WriteTable(30);
  struct LocateCase {
    const char* filter;
    const char* cond;
  };
  const LocateCase cases[] = {
      {"", "DEBET > 99999"},         // the last but one row of the table
      {"", "NAME = 'NONE'"},         // not found
      {"OK", "DEBET < 0"},           // found after filtered rows
      {"", "DEBET / SMALL > 1000"},  // faults before it is found
      {"", "SMALL < LIMIT"},         // not compiled
  };
  for (const LocateCase& c : cases) {
    SCOPED_TRACE(std::string(c.filter) + " | " + c.cond);
    std::vector<Outcome> got;
    for (Way way : {Way::kPass, Way::kLoop, Way::kFull}) {
      Session s;
      Open(s, way != Way::kFull);
      if (*c.filter) s.a().SetFilter(s.ctx.eval().ConditionOf(c.filter), c.filter);
      if (way == Way::kLoop)
        s.out.ok = s.a().Locate(s.ctx.eval().ConditionOf(c.cond, 2)).ok();
      else
        s.out.ok = s.ctx.eval().LocateFor(0, c.cond).ok();
      State(s);
      // CONTINUE goes on with the condition LOCATE kept.
      s.out.ok = s.out.ok && s.a().Continue().ok();
      s.out.count = s.a().RecNo();
      s.out.sum = s.a().Found() ? 1 : 0;
      got.push_back(s.out);
    }
    EXPECT_EQ(got[0], got[1]);
    EXPECT_EQ(got[0], got[2]);
  }
  Session s;
  Open(s, true);
  ASSERT_TRUE(s.ctx.eval().LocateFor(0, "DEBET > 99999").ok());
  EXPECT_TRUE(s.a().Found());
  EXPECT_EQ(s.a().RecNo(), 8u);
  EXPECT_GT(s.ctx.eval().pass_records(), 0u);
  ASSERT_TRUE(s.a().Continue().ok());
  EXPECT_EQ(s.a().RecNo(), 17u);
}

INSTANTIATE_TEST_SUITE_P(Threads, RecordScanTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? "Blocks" : "OneThread";
                         });

}  // namespace
}  // namespace velt::testing
