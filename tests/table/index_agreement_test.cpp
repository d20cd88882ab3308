// An index and its table agree at every open: an index made from another
// state of the table (another program changed the table, a crash came between
// the table and its indexes, an append could not be written) or for another
// key is rebuilt, with the rebuild notice; an index that agrees is used as it
// is.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "runtime/platform/file_system.h"
#include "runtime/table/dbf_header.h"
#include "table_test_util.h"
#include "tests/table/file_size_limit.h"

namespace velt::testing {
namespace {

class Agreement : public TableTest {
 protected:
  void SetUp() override {
    MakePeople();
    ExpressionHooks hooks;
    hooks.compile_key = [this](const std::string& text, int n) -> KeyFn {
      WorkArea& a = areas_.area(n);
      if (text == "NUMBER") return [&a] { return a.Get(0); };
      if (text == "NAME") return [&a] { return a.Get(1); };
      return {};
    };
    hooks.index_rebuild = [this](const std::string& path, bool done) {
      if (!done) rebuilt_.push_back(std::filesystem::path(path).filename().string());
    };
    hooks.report_close_error = [this](const ErrorInfo& e) { close_errors_.push_back(e); };
    areas_.set_hooks(hooks);
  }
  // people.dbf with the numbers in record order, indexed by NUMBER in num.ntx.
  void MakeIndexed(const std::vector<int>& numbers) {
    ASSERT_TRUE(A().Use("people").ok());
    AddNumbers(A(), numbers);
    ASSERT_TRUE(A().CreateIndex("num", "NUMBER", NumberKey(A())).ok());
    A().Close();
  }
  void OpenIndexed() {
    ASSERT_TRUE(A().Use("people").ok());
    ASSERT_TRUE(A().OpenIndex("num", "NUMBER").ok());
  }
  // The numbers in record order, read from the file's bytes (the table may
  // be held open).
  std::vector<int> RecordOrder() {
    std::string b = ReadFile(P("people.dbf"));
    DbfHeader h;
    EXPECT_TRUE(ParseDbfHeader(b, "people.dbf", &h).ok());
    std::vector<int> out;
    for (uint32_t r = 0; r < h.record_count; ++r)
      out.push_back(std::stoi(b.substr(h.header_length + r * h.record_length + 1, 6)));
    return out;
  }
  std::vector<int> Sorted(std::vector<int> v) {
    std::sort(v.begin(), v.end());
    return v;
  }
  std::vector<std::string> rebuilt_;
  std::vector<ErrorInfo> close_errors_;
};

// Changes made by another program while the index was closed. Each leaves the
// old num.ntx in place; the next open must not use it as it is.
TEST_F(Agreement, AnIndexLeftStaleByAnotherProgramIsRebuiltAtOpen) {
  struct Case {
    const char* what;
    std::function<void(const std::string& dbf)> change;
  };
  auto swap_records = [](const std::string& dbf) {
    std::string b = ReadFile(dbf);
    DbfHeader h;
    ASSERT_TRUE(ParseDbfHeader(b, dbf, &h).ok());
    const std::size_t rl = h.record_length, at = h.header_length;
    std::string first = b.substr(at, rl);
    b.replace(at, rl, b.substr(at + 2 * rl, rl));
    b.replace(at + 2 * rl, rl, first);
    WriteFile(dbf, b);
  };
  auto shorten = [](const std::string& dbf) {
    // The last record cut off and the header count put right: what a
    // program that packs the table by itself leaves.
    std::string b = ReadFile(dbf);
    DbfHeader h;
    ASSERT_TRUE(ParseDbfHeader(b, dbf, &h).ok());
    b.resize(b.size() - 1 - h.record_length);
    b.push_back('\x1A');
    uint32_t n = h.record_count - 1;
    std::memcpy(&b[4], &n, 4);
    WriteFile(dbf, b);
  };
  auto renumber = [](const std::string& dbf) {
    // Same length and count, one key changed in place.
    std::string b = ReadFile(dbf);
    DbfHeader h;
    ASSERT_TRUE(ParseDbfHeader(b, dbf, &h).ok());
    b.replace(h.header_length + 1, 6, "    77");
    WriteFile(dbf, b);
  };
  const std::vector<Case> cases = {
      {"records reordered", swap_records}, {"table shortened", shorten}, {"key rewritten", renumber}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    A().Close();
    std::remove(P("people.dbf").c_str());
    std::remove(P("num.ntx").c_str());
    MakePeople();
    MakeIndexed({50, 30, 90, 10});
    rebuilt_.clear();
    c.change(P("people.dbf"));
    OpenIndexed();
    EXPECT_EQ(rebuilt_, std::vector<std::string>{"num.ntx"});
    EXPECT_EQ(Walk(A()), Sorted(RecordOrder()));
    for (int n : RecordOrder()) {
      ASSERT_TRUE(A().Seek(Value::Num(n, 6, 0)).ok());
      EXPECT_TRUE(A().Found()) << n;
      EXPECT_EQ(A().GetNum(0), n);
    }
  }
}

TEST_F(Agreement, AnIndexThatAgreesIsUsedAsItIs) {
  MakeIndexed({50, 30, 90, 10});
  // Changes through the index, then a plain reopen: nothing to rebuild.
  OpenIndexed();
  AddNumbers(A(), {20});
  ASSERT_TRUE(A().Put(0, Value::Num(60, 6, 0)).ok());
  A().Close();
  const std::string bytes = ReadFile(P("num.ntx"));
  OpenIndexed();
  EXPECT_TRUE(rebuilt_.empty());
  EXPECT_EQ(Walk(A()), (std::vector<int>{10, 30, 50, 60, 90}));
  A().Close();
  EXPECT_EQ(ReadFile(P("num.ntx")), bytes);
}

// The month switch and the archive copy a period's tables with their indexes:
// a copy keeps the file time, so the copied index still agrees with the
// copied table and is not rebuilt at every switch.
TEST_F(Agreement, ATableCopiedWithItsIndexNeedsNoRebuild) {
  MakeIndexed({50, 30, 90});
  ASSERT_EQ(::mkdir(P("next").c_str(), 0777), 0);
  ASSERT_EQ(fs::CopyFile(P("people.dbf"), P("next/people.dbf")), 0);
  ASSERT_EQ(fs::CopyFile(P("num.ntx"), P("next/num.ntx")), 0);
  ASSERT_TRUE(A().Use("next/people").ok());
  ASSERT_TRUE(A().OpenIndex("next/num", "NUMBER").ok());
  EXPECT_TRUE(rebuilt_.empty());
  EXPECT_EQ(Walk(A()), (std::vector<int>{30, 50, 90}));
}

// An index of another key (another table's file under this name, or a key
// changed in the configuration) answers seeks in the wrong terms.
TEST_F(Agreement, AnIndexOfAnotherKeyIsRebuiltWithTheConfiguredOne) {
  ASSERT_TRUE(A().Use("people").ok());
  AddNumbers(A(), {50, 30, 90});
  ASSERT_TRUE(A().CreateIndex("num", "NAME", NameKey(A())).ok());
  A().Close();
  OpenIndexed();
  EXPECT_EQ(rebuilt_, std::vector<std::string>{"num.ntx"});
  EXPECT_EQ(A().IndexKey(1), "NUMBER");
  ASSERT_TRUE(A().Seek(Value::Num(30, 6, 0)).ok());
  EXPECT_TRUE(A().Found());
  // Without a configured key the stored one is the key.
  A().Close();
  rebuilt_.clear();
  ASSERT_TRUE(A().Use("people").ok());
  ASSERT_TRUE(A().OpenIndex("num").ok());
  EXPECT_TRUE(rebuilt_.empty());
  EXPECT_EQ(A().IndexKey(1), "NUMBER");
}

// What a kill between the table's rename and the indexes' renames leaves: the
// packed table with the indexes of the table before the pack (the same for
// zap). The next open rebuilds them from the new table.
TEST_F(Agreement, OldIndexesBesideAPackedOrZappedTableAreRebuilt) {
  for (const bool zap : {false, true}) {
    SCOPED_TRACE(zap ? "zap" : "pack");
    A().Close();
    std::remove(P("people.dbf").c_str());
    MakePeople();
    MakeIndexed({50, 30, 90, 10, 40});
    const std::string old_index = ReadFile(P("num.ntx"));
    OpenIndexed();
    ASSERT_TRUE(A().Goto(2).ok());
    ASSERT_TRUE(A().Delete().ok());
    ASSERT_TRUE(A().Goto(3).ok());
    ASSERT_TRUE(A().Delete().ok());
    ASSERT_TRUE(zap ? A().Zap().ok() : A().Pack().ok());
    A().Close();
    WriteFile(P("num.ntx"), old_index);
    rebuilt_.clear();
    OpenIndexed();
    EXPECT_EQ(rebuilt_, std::vector<std::string>{"num.ntx"});
    EXPECT_EQ(Walk(A()), zap ? std::vector<int>{} : (std::vector<int>{10, 40, 50}));
    ASSERT_TRUE(A().Seek(Value::Num(90, 6, 0)).ok());
    EXPECT_FALSE(A().Found());
  }
}

// On a full disk the held appended records cannot be written when the table
// is closed: the loss is reported, and the indexes, which already hold their
// entries, are not taken as agreeing with the table at the next open.
TEST_F(Agreement, AppendsThatCouldNotBeWrittenLeaveNoEntriesBehind) {
  // A table longer than its index file, so that the limit lets the index be
  // written whole while the table cannot grow.
  std::vector<int> kept;
  for (int n = 1; n <= 1500; ++n) kept.push_back(n * 10);
  MakeIndexed(kept);
  ASSERT_GT(std::filesystem::file_size(P("people.dbf")), std::filesystem::file_size(P("num.ntx")));
  OpenIndexed();
  AddNumbers(A(), {75, 25});
  ASSERT_TRUE(A().Skip(0).ok());
  {
    test::FileSizeLimit full(static_cast<rlim_t>(std::filesystem::file_size(P("people.dbf"))));
    A().Close();
  }
  ASSERT_FALSE(close_errors_.empty());
  OpenIndexed();
  EXPECT_EQ(RecordOrder(), kept);
  EXPECT_EQ(Walk(A()), kept);
  Status s = A().Seek(Value::Num(75, 6, 0));
  EXPECT_TRUE(s.ok()) << s.info().description;
  EXPECT_FALSE(A().Found());
}

// Another program that appends without asking for the lock while this one
// holds the table open: the close must not stamp the index, which holds only
// the entries this program made, as agreeing with the longer table.
TEST_F(Agreement, AnAppendByAnotherProgramWhileOpenIsNotStampedAway) {
  struct Case {
    const char* what;
    bool shared;        // opened shared: the new record is seen here
    bool changed_here;  // this program wrote a record too
  };
  const Case cases[] = {{"exclusive, only read", false, false},
                        {"exclusive, written here", false, true},
                        {"shared, only read", true, false},
                        {"shared, written here", true, true}};
  int n = 60;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    A().Close();
    std::remove(P("people.dbf").c_str());
    std::remove(P("num.ntx").c_str());
    MakePeople();
    MakeIndexed({50, 30, 90});
    rebuilt_.clear();
    OpenOptions o;
    o.shared = c.shared;
    ASSERT_TRUE(A().Use("people", o).ok());
    ASSERT_TRUE(A().OpenIndex("num", "NUMBER").ok());
    if (c.changed_here) {
      ASSERT_TRUE(A().Goto(1).ok());
      if (c.shared) ASSERT_TRUE(A().RLock());
      ASSERT_TRUE(A().Put(1, Value::Char("changed")).ok());
      A().Unlock();
    }
    ASSERT_TRUE(A().Skip(0).ok());
    const int added = ++n;
    {
      // The record appended over the end-of-file mark, the count raised.
      std::string b = ReadFile(P("people.dbf"));
      DbfHeader h;
      ASSERT_TRUE(ParseDbfHeader(b, "people.dbf", &h).ok());
      std::string rec(h.record_length, ' ');
      std::string num = std::to_string(added);
      rec.replace(1 + 6 - num.size(), num.size(), num);
      const uint32_t count = h.record_count + 1;
      FILE* f = std::fopen(P("people.dbf").c_str(), "r+b");
      ASSERT_NE(f, nullptr);
      std::fseek(f, static_cast<long>(h.header_length + h.record_count * h.record_length), SEEK_SET);
      std::fwrite(rec.data(), 1, rec.size(), f);
      std::fputc(0x1A, f);
      std::fseek(f, 4, SEEK_SET);
      std::fwrite(&count, 4, 1, f);
      std::fclose(f);
    }
    ASSERT_TRUE(A().GoTop().ok());  // a shared table sees the new record here
    A().Close();
    OpenIndexed();
    EXPECT_EQ(rebuilt_, std::vector<std::string>{"num.ntx"});
    ASSERT_TRUE(A().Seek(Value::Num(added, 6, 0)).ok());
    EXPECT_TRUE(A().Found());
    EXPECT_EQ(Walk(A()).size(), 4u);
    A().Close();
  }
}

}  // namespace
}  // namespace velt::testing
