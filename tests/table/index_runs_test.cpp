// An index too large to sort in memory at once is sorted in runs and merged:
// the file must be byte for byte the one a single sort in memory writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "runtime/table/index_build.h"
#include "runtime/value/number_rules.h"
#include "table_test_util.h"

namespace velt::testing {
namespace {

class IndexRuns : public TableTest {
 protected:
  void SetUp() override {
    MakePeople();
    ASSERT_TRUE(A().Use("people").ok());
    areas_.set_hooks({[this](const std::string& text, int n) -> KeyFn {
      WorkArea& a = areas_.area(n);
      if (text == "NUMBER") return [&a] { return a.Get(0); };
      if (text == "NAME") return [&a] { return a.Get(1); };
      if (text == "str(NUMBER)+NAME")
        return [&a] {
          return Value::Char(FormatNumber(a.GetNum(0), 6, 0) + std::string(a.GetRaw(1)));
        };
      return {};
    }});
  }
  void TearDown() override { SetIndexRunBytes(0); }
  // The index file `key` gives over the table, sorted with `run_bytes` (0:
  // the default, which holds these tables in one sort).
  std::string Built(const std::string& key, std::size_t run_bytes) {
    SetIndexRunBytes(run_bytes);
    const std::string file = run_bytes ? "runs.ntx" : "whole.ntx";
    Status s = A().CreateIndex(file, key, areas_.hooks().compile_key(key, 1));
    SetIndexRunBytes(0);
    EXPECT_TRUE(s.ok()) << s.info().description;
    return ReadFile(P(file));
  }
};

// Runs of 4096 records (the least a run holds): tables of one record less
// than a run up to several runs and a last run of a single record; keys with
// many equal values (ordered by record number), negative numbers, deleted
// records, character keys and a compound key.
TEST_F(IndexRuns, MergedRunsGiveTheFileOfOneSort) {
  std::mt19937 rng(19);
  uint32_t have = 0;
  for (uint32_t count : {4095u, 4096u, 8192u, 12289u, 20000u}) {
    SCOPED_TRACE(count);
    for (; have < count; ++have) {
      ASSERT_TRUE(A().AppendBlank().ok());
      const int n = static_cast<int>(rng() % 3000) - 1000;  // many equal keys
      ASSERT_TRUE(A().Put(0, Value::Num(n, 6, 0)).ok());
      ASSERT_TRUE(A().Put(1, Value::Char("N" + std::to_string(rng() % 500))).ok());
      if (rng() % 7 == 0) {
        ASSERT_TRUE(A().Delete().ok());
      }
    }
    ASSERT_TRUE(A().Commit().ok());
    for (const char* key : {"NUMBER", "NAME", "str(NUMBER)+NAME"}) {
      SCOPED_TRACE(key);
      const std::string whole = Built(key, 0), runs = Built(key, 1);
      ASSERT_GT(whole.size(), 4096u);
      EXPECT_TRUE(whole == runs);
    }
  }
  // The merged index reads in key order, equal keys by record number.
  SetIndexRunBytes(1);
  ASSERT_TRUE(A().CreateIndex("num.ntx", "NUMBER", areas_.hooks().compile_key("NUMBER", 1)).ok());
  SetIndexRunBytes(0);
  ASSERT_TRUE(A().OpenIndex("num.ntx").ok());
  ASSERT_TRUE(A().GoTop().ok());
  double last = -1e9;
  uint32_t last_rec = 0, seen = 0;
  while (!A().Eof()) {
    const double n = A().GetNum(0);
    ASSERT_TRUE(n > last || (n == last && A().RecNo() > last_rec)) << A().RecNo();
    last = n;
    last_rec = A().RecNo();
    ++seen;
    ASSERT_TRUE(A().Skip(1).ok());
  }
  EXPECT_EQ(seen, have);
}

// Sorting in runs leaves nothing behind in the index's directory.
TEST_F(IndexRuns, NoRunFileIsLeftBeside) {
  for (int i = 0; i < 9000; ++i) {
    ASSERT_TRUE(A().AppendBlank().ok());
    ASSERT_TRUE(A().Put(0, Value::Num(9000 - i, 6, 0)).ok());
  }
  ASSERT_TRUE(A().Commit().ok());
  Built("NUMBER", 1);
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) {
    ++files;
    EXPECT_TRUE(e.path().filename() == "people.dbf" || e.path().filename() == "runs.ntx")
        << e.path();
  }
  EXPECT_EQ(files, 2);
}

}  // namespace
}  // namespace velt::testing
