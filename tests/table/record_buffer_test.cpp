// The record buffer: changes stay in the current record until it is left
// (or committed), then go out in one write with their index entries. And
// what a crash leaves: whole records only, and an index that is rebuilt.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <set>

#include "runtime/value/number_rules.h"
#include "table_test_util.h"

namespace velt::testing {
namespace {

class RecordBuffer : public TableTest {
 protected:
  void SetUp() override {
    MakePeople();
    ASSERT_TRUE(A().Use("people").ok());
    AddNumbers(A(), {1, 2, 3});
    A().Close();
    areas_.set_hooks({[this](const std::string& text, int n) -> KeyFn {
      WorkArea& a = areas_.area(n);
      if (text == "NUMBER") return [&a] { return a.Get(0); };
      // A key that cannot be built for NUMBER 13 (a character value).
      if (text == "ODDKEY") return [&a] { return a.GetNum(0) == 13 ? Value::Char("x") : a.Get(0); };
      return {};
    }});
    ASSERT_TRUE(A().Use("people").ok());
  }
  // NUMBER of record r as the file holds it now.
  std::string OnDisk(uint32_t r) {
    std::string bytes = ReadFile(P("people.dbf"));
    std::size_t header = static_cast<unsigned char>(bytes[8]) | (bytes[9] << 8);
    std::size_t rl = static_cast<unsigned char>(bytes[10]) | (bytes[11] << 8);
    return bytes.substr(header + (r - 1) * rl + 1, 6);
  }
};

TEST_F(RecordBuffer, ChangesReachTheFileWhenTheRecordIsLeft) {
  ASSERT_TRUE(A().Goto(2).ok());
  ASSERT_TRUE(A().Put(0, Value::Num(42, 6, 0)).ok());
  EXPECT_EQ(A().GetNum(0), 42);  // read back from the buffer
  EXPECT_EQ(OnDisk(2), "     2");
  ASSERT_TRUE(A().Delete().ok());
  EXPECT_TRUE(A().Deleted());
  ASSERT_TRUE(A().Skip(1).ok());
  EXPECT_EQ(OnDisk(2), "    42");
  ASSERT_TRUE(A().Goto(2).ok());
  EXPECT_TRUE(A().Deleted());

  // Every way of leaving or finishing writes; Commit and Close included.
  struct Case {
    const char* what;
    std::function<Status(WorkArea&)> leave;
  } cases[] = {
      {"goto", [](WorkArea& a) { return a.Goto(1); }},
      {"top", [](WorkArea& a) { return a.GoTop(); }},
      {"bottom", [](WorkArea& a) { return a.GoBottom(); }},
      {"skip back", [](WorkArea& a) { return a.Skip(-1); }},
      {"skip 0", [](WorkArea& a) { return a.Skip(0); }},
      {"append", [](WorkArea& a) { return a.AppendBlank(); }},
      {"commit", [](WorkArea& a) { return a.Commit(); }},
      {"locate", [](WorkArea& a) { return a.Locate([] { return false; }); }},
      {"close",
       [](WorkArea& a) {
         a.Close();
         return Status::Ok();
       }},
  };
  int value = 100;
  for (const auto& c : cases) {
    if (!A().used()) {
      ASSERT_TRUE(A().Use("people").ok());
    }
    ASSERT_TRUE(A().Goto(3).ok());
    ASSERT_TRUE(A().Put(0, Value::Num(++value, 6, 0)).ok());
    ASSERT_TRUE(c.leave(A()).ok()) << c.what;
    EXPECT_EQ(OnDisk(3), "   " + std::to_string(value)) << c.what;
  }
}

TEST_F(RecordBuffer, AValueThatDoesNotFitLeavesTheRecordClean) {
  ASSERT_TRUE(A().Goto(1).ok());
  EXPECT_EQ(A().Put(0, Value::Num(12345678, 8, 0)).info().gen_code, gen::kDataWidth);
  EXPECT_EQ(A().GetNum(0), 1);
  ASSERT_TRUE(A().Put(1, Value::Char("changed")).ok());
  EXPECT_EQ(A().Put(2, Value::Num(1e9, 10, 2)).info().gen_code, gen::kDataWidth);
  EXPECT_EQ(A().Get(2).num(), 0);  // the refused value left nothing behind
  EXPECT_EQ(A().GetRaw(1), "changed   ");
}

TEST_F(RecordBuffer, IndexesFollowWhenTheRecordIsWritten) {
  ASSERT_TRUE(A().CreateIndex("num", "NUMBER", areas_.hooks().compile_key("NUMBER", 1)).ok());
  ASSERT_TRUE(A().OpenIndex("num").ok());
  ASSERT_TRUE(A().Seek(Value::Num(2, 0)).ok());
  ASSERT_TRUE(A().Found());
  ASSERT_TRUE(A().Put(0, Value::Num(77, 6, 0)).ok());
  ASSERT_TRUE(A().Seek(Value::Num(77, 0)).ok());  // the Seek writes first
  EXPECT_TRUE(A().Found());
  EXPECT_EQ(A().RecNo(), 2u);
  ASSERT_TRUE(A().Seek(Value::Num(2, 0)).ok());
  EXPECT_FALSE(A().Found());
  // A new record is in the order once left, with the key its fields got.
  ASSERT_TRUE(A().AppendBlank().ok());
  ASSERT_TRUE(A().Put(0, Value::Num(-5, 6, 0)).ok());
  EXPECT_EQ(A().RecCount(), 4u);
  EXPECT_EQ(Walk(A()), (std::vector<int>{-5, 1, 3, 77}));
  // Changing a record and moving on from it in the order: the step starts
  // from its new place.
  ASSERT_TRUE(A().Seek(Value::Num(1, 0)).ok());
  ASSERT_TRUE(A().Put(0, Value::Num(50, 6, 0)).ok());
  ASSERT_TRUE(A().Skip(1).ok());
  EXPECT_EQ(A().GetNum(0), 77);
  A().Close();
  ASSERT_TRUE(A().Use("people").ok());
  ASSERT_TRUE(A().OpenIndex("num").ok());
  EXPECT_EQ(Walk(A()), (std::vector<int>{-5, 3, 50, 77}));
}

TEST_F(RecordBuffer, AFailureWhileWritingIsTheMovesStatus) {
  ASSERT_TRUE(A().CreateIndex("odd", "ODDKEY", areas_.hooks().compile_key("ODDKEY", 1)).ok());
  ASSERT_TRUE(A().OpenIndex("odd").ok());
  ASSERT_TRUE(A().Goto(1).ok());
  ASSERT_TRUE(A().Put(0, Value::Num(13, 6, 0)).ok());  // the key is built later
  EXPECT_EQ(A().Skip(1).info().gen_code, gen::kDataType);
  EXPECT_EQ(A().RecNo(), 1u);  // not moved, the change still there
  EXPECT_EQ(A().GetNum(0), 13);
  EXPECT_EQ(OnDisk(1), "     1");
  ASSERT_TRUE(A().Put(0, Value::Num(14, 6, 0)).ok());
  ASSERT_TRUE(A().Skip(1).ok());
  EXPECT_EQ(OnDisk(1), "    14");
}

// In a child whose files may not grow past people.dbf's present size: opens
// the table, appends a record with a number in it, then runs `finish`, whose
// result is the child's exit code. Returns that code.
int InChildThatCannotGrow(const std::string& dir, const ExpressionHooks& hooks,
                          const std::function<int(WorkArea&)>& finish) {
  pid_t pid = fork();
  if (pid == 0) {
    int code = 0;
    {
      WorkAreas areas;
      areas.set_working_dir(dir);
      areas.set_hooks(hooks);
      WorkArea& a = areas.area(1);
      signal(SIGXFSZ, SIG_IGN);
      struct stat st;
      if (::stat((dir + "/people.dbf").c_str(), &st) != 0) _exit(10);
      struct rlimit lim = {static_cast<rlim_t>(st.st_size), static_cast<rlim_t>(st.st_size)};
      if (!a.Use("people").ok()) _exit(11);
      setrlimit(RLIMIT_FSIZE, &lim);
      if (!a.AppendBlank().ok() || !a.Put(0, Value::Num(9, 6, 0)).ok()) _exit(12);
      code = finish(a);
    }
    _exit(code);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(RecordBuffer, AWriteErrorOfNewRecordsIsReported) {
  // A file size limit in a child: new records cannot be written.
  A().Close();
  int code = InChildThatCannotGrow(dir_, {}, [](WorkArea& a) {
    Status s = a.Commit();
    return s.info().gen_code == gen::kWrite ? 0 : 13;
  });
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(A().Use("people").ok());
  EXPECT_TRUE(A().open_warning().ok());
  EXPECT_EQ(A().RecCount(), 3u);
}

TEST_F(RecordBuffer, AWriteErrorOnCloseIsToldNotSwallowed) {
  // Close has no result: a failed final write must still reach the hook.
  A().Close();
  auto told = std::make_shared<int>(0);
  ExpressionHooks hooks;
  hooks.report_close_error = [told](const ErrorInfo& e) {
    if (e.gen_code == gen::kWrite) ++*told;
  };
  int code = InChildThatCannotGrow(dir_, hooks, [told](WorkArea& a) {
    a.Close();
    return *told == 1 ? 0 : 13;
  });
  EXPECT_EQ(code, 0);
}

// A station that stops dead (SIGKILL) in the middle of a run of postings:
// new records, changed records whose key moves, no Close.
class Crash : public TableTest {
 protected:
  static constexpr int kRecords = 20000;  // several batches of new records
  void SetUp() override {
    ASSERT_TRUE(areas_
                    .Create("oborot.dbf", {{"NUMBER", FieldType::kNumeric, 8, 0},
                                           {"DEBET", FieldType::kNumeric, 8, 0},
                                           {"KREDIT", FieldType::kNumeric, 8, 0},
                                           {"SUMMA", FieldType::kNumeric, 12, 2}})
                    .ok());
    areas_.set_hooks({[this](const std::string& text, int n) -> KeyFn {
      if (text != "KEY") return {};
      WorkArea& a = areas_.area(n);
      return [&a] {
        return Value::Char(std::string(a.GetRaw(0)) + std::string(a.GetRaw(1)) +
                           std::string(a.GetRaw(2)));
      };
    }});
    ASSERT_TRUE(A().Use("oborot").ok());
    ASSERT_TRUE(A().CreateIndex("oborot", "KEY", areas_.hooks().compile_key("KEY", 1)).ok());
    A().Close();
  }
  static std::string KeyOf(double number) {
    return FormatNumber(number, 8, 0) + FormatNumber(number * 2, 8, 0) +
           FormatNumber(number * 3, 8, 0);
  }
  // The child's run: posting n writes NUMBER n, DEBET 2n, KREDIT 3n, SUMMA
  // n/100; every 7th posting also moves an earlier record to a new number.
  // It kills itself after `stop_after` postings and two of the next one's fields.
  void RunAndDie(int stop_after) {
    WorkAreas areas;
    areas.set_working_dir(dir_);
    // The key reads the child's own areas.
    areas.set_hooks({[&areas](const std::string& text, int n) -> KeyFn {
      if (text != "KEY") return {};
      WorkArea& a = areas.area(n);
      return [&a] {
        return Value::Char(std::string(a.GetRaw(0)) + std::string(a.GetRaw(1)) +
                           std::string(a.GetRaw(2)));
      };
    }});
    WorkArea& a = areas.area(1);
    if (!a.Use("oborot").ok() || !a.OpenIndex("oborot").ok()) _exit(1);
    auto put = [&a](int field, double v) {
      if (!a.Put(field, Value::Num(v, 12, 2)).ok()) _exit(2);
    };
    for (int n = 1;; ++n) {
      bool last = n > stop_after;
      if (!a.Seek(Value::Char(KeyOf(n))).ok() || a.Found()) _exit(3);
      if (!a.AppendBlank().ok()) _exit(4);
      put(0, n);
      put(1, 2.0 * n);
      if (last) raise(SIGKILL);
      put(2, 3.0 * n);
      put(3, n / 100.0);
      if (n % 7 == 0) {
        int old = n / 2;
        if (!a.Seek(Value::Char(KeyOf(old))).ok()) _exit(5);
        if (!a.Found()) continue;  // moved already
        double moved = 1000000 + n;
        put(0, moved);
        put(1, 2 * moved);
        put(2, 3 * moved);
        put(3, moved / 100.0);
      }
    }
  }
};

TEST_F(Crash, KilledInTheMiddleLeavesWholeRecordsAndAnIndexThatIsRebuilt) {
  pid_t pid = fork();
  if (pid == 0) RunAndDie(kRecords);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "child exit " << WEXITSTATUS(status);
  ASSERT_EQ(WTERMSIG(status), SIGKILL);

  std::string ntx = ReadFile(P("oborot.ntx"));
  ASSERT_GE(ntx.size(), 32u);
  EXPECT_EQ(ntx[30] & 1, 1) << "the index was left marked in use";

  ASSERT_TRUE(A().Use("oborot").ok());
  EXPECT_TRUE(A().open_warning().ok());  // header count and file length agree
  const uint32_t count = A().RecCount();
  EXPECT_GT(count, 0u);
  EXPECT_LE(count, static_cast<uint32_t>(kRecords));
  std::set<double> numbers;
  for (uint32_t r = 1; r <= count; ++r) {
    ASSERT_TRUE(A().Goto(r).ok());
    double n = A().GetNum(0);
    ASSERT_GT(n, 0) << "record " << r << " is blank";
    ASSERT_EQ(A().GetNum(1), 2 * n) << "record " << r << " half written";
    ASSERT_EQ(A().GetNum(2), 3 * n) << "record " << r << " half written";
    ASSERT_EQ(A().GetNum(3), RoundHalfAway(n / 100.0, 2)) << "record " << r << " half written";
    numbers.insert(n);
  }
  EXPECT_EQ(numbers.size(), count);

  // The normal open path, nothing alarming: the index is rebuilt from its key.
  ASSERT_TRUE(A().OpenIndex("oborot").ok());
  EXPECT_EQ(ReadFile(P("oborot.ntx"))[30] & 1, 0);
  for (uint32_t r = 1; r <= count; ++r) {
    ASSERT_TRUE(A().Goto(r).ok());
    double n = A().GetNum(0);
    ASSERT_TRUE(A().Seek(Value::Char(KeyOf(n))).ok());
    ASSERT_TRUE(A().Found()) << n;
    ASSERT_EQ(A().RecNo(), r);
  }
  std::vector<int> walk;
  ASSERT_TRUE(A().GoTop().ok());
  while (!A().Eof()) {
    walk.push_back(static_cast<int>(A().GetNum(0)));
    ASSERT_TRUE(A().Skip(1).ok());
  }
  EXPECT_EQ(walk.size(), count);
}

TEST_F(Crash, AnIndexInUseByALiveWriterIsNotRebuilt) {
  ASSERT_TRUE(A().Use("oborot", {.shared = true}).ok());
  ASSERT_TRUE(A().OpenIndex("oborot").ok());
  ASSERT_TRUE(A().AppendBlank().ok());
  ASSERT_TRUE(A().Put(0, Value::Num(5, 8, 0)).ok());
  ASSERT_TRUE(A().GoTop().ok());  // written: the index is now in use
  struct stat before, after;
  ASSERT_EQ(::stat(P("oborot.ntx").c_str(), &before), 0);
  ASSERT_EQ(ReadFile(P("oborot.ntx"))[30] & 1, 1);
  WorkArea& b = areas_.area(2);
  ASSERT_TRUE(b.Use("oborot", {.shared = true, .alias = "OTHER"}).ok());
  ASSERT_TRUE(b.OpenIndex("oborot").ok());
  ASSERT_EQ(::stat(P("oborot.ntx").c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  b.Close();
  ASSERT_TRUE(A().Commit().ok());
  EXPECT_EQ(ReadFile(P("oborot.ntx"))[30] & 1, 0);  // clean once committed
}

}  // namespace
}  // namespace velt::testing
