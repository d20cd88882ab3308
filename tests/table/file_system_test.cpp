// File and directory services: DOS names found case-insensitively, patterns,
// directories, copies and atomic replacement.
#include "runtime/platform/file_system.h"

#include <gtest/gtest.h>

#include "table_test_util.h"

namespace velt::testing {
namespace {

TEST(FileSystem, PatternMatch) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "velt.dbf", true},
      {"*.*", "README", true},
      {"*.dbf", "VELT.DBF", true},
      {"*.dbf", "velt.dbt", false},
      {"19??.??", "1996.05", true},
      {"19??.??", "1996.5", false},
      {"?*", "", false},
      {"*", "", true},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "aXbY", false},
      {"temp.*", "TEMP.NTX", true},
      {"*.str", "velt.str.bak", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fs::PatternMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

// Status calls here return 0 for success and nonzero for failure, so the refusals are checked with
// EXPECT_NE. The steps depend on each other: the files written into `sub` feed the search and the
// copy, and must be erased before RemoveDir can succeed.
TEST(FileSystem, DirectoriesCopiesAndSearch) {
  std::string dir = MakeTempDir();
  std::string sub = dir + "/1996.05";
  EXPECT_EQ(fs::MakeDir(sub), 0);
  EXPECT_NE(fs::MakeDir(sub), 0);  // exists
  WriteFile(sub + "/Balans.Dic", "abc");
  WriteFile(sub + "/velt.dbf", "x");
  // Every component is a DOS name.
  EXPECT_EQ(fs::ResolveCaseInsensitive(dir + "/1996.05/BALANS.DIC"), sub + "/Balans.Dic");
  // A missing directory in the middle of the path gives an empty result, not a partly resolved
  // name.
  EXPECT_FALSE(fs::ResolveCaseInsensitive(dir + "/1996.06/balans.dic"));
  EXPECT_EQ(fs::FindFiles(sub, "*.*"), (std::vector<std::string>{"Balans.Dic", "velt.dbf"}));
  // At this point `dir` holds nothing but the subdirectory 1996.05, so the empty list shows that
  // directories are left out unless the third argument asks for them.
  EXPECT_EQ(fs::FindFiles(dir, "*"), std::vector<std::string>{});
  EXPECT_EQ(fs::FindFiles(dir, "1*", true), std::vector<std::string>{"1996.05"});
  EXPECT_EQ(fs::CopyFile(sub + "/Balans.Dic", dir + "/copy.dic"), 0);
  EXPECT_EQ(ReadFile(dir + "/copy.dic"), "abc");
  // A copy whose source is missing must not leave an empty destination behind.
  EXPECT_NE(fs::CopyFile(sub + "/missing", dir + "/x"), 0);
  EXPECT_FALSE(fs::Exists(dir + "/x"));
  EXPECT_NE(fs::RemoveDir(sub), 0);  // not empty
  EXPECT_EQ(fs::EraseFile(sub + "/Balans.Dic"), 0);
  EXPECT_EQ(fs::EraseFile(sub + "/velt.dbf"), 0);
  EXPECT_EQ(fs::RemoveDir(sub), 0);
  std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(FileSystem, AtomicFileLeavesOldOrNew) {
  std::string dir = MakeTempDir();
  std::string target = dir + "/t.dbf";
  WriteFile(target, "old");
  {
    // The inner scope matters: its end destroys `f` with the data written but not committed, which
    // is the abandoned case.
    fs::AtomicFile f;
    ASSERT_EQ(f.Create(target), 0);
    ASSERT_EQ(f.Write("new", 3), 0);
    // Abandoned before Commit: the old file stays and no temporary is left.
  }
  EXPECT_EQ(ReadFile(target), "old");
  EXPECT_EQ(fs::FindFiles(dir, "*.*"), std::vector<std::string>{"t.dbf"});
  fs::AtomicFile f;
  ASSERT_EQ(f.Create(target), 0);
  ASSERT_EQ(f.Write("new", 3), 0);
  ASSERT_EQ(f.Commit(), 0);
  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_EQ(fs::FindFiles(dir, "*.*"), std::vector<std::string>{"t.dbf"});
  std::system(("rm -rf '" + dir + "'").c_str());
}

using MoreTable = TableTest;

// Total over a table with a memo field: the four records get K = 0, 0, 1, 1 and S = 10, 11, 12,
// 13, so two runs come out, with S = 10 + 11 = 21 and 12 + 13 = 25.
TEST_F(MoreTable, MemoTablesThroughZapAndTotal) {
  ASSERT_TRUE(areas_
                  .Create("m", {{"K", FieldType::kNumeric, 3, 0},
                                {"S", FieldType::kNumeric, 5, 0},
                                {"T", FieldType::kMemo, 10, 0}})
                  .ok());
  ASSERT_TRUE(A().Use("m").ok());
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(A().AppendBlank().ok());
    ASSERT_TRUE(A().Put(0, Value::Int(i / 2)).ok());
    ASSERT_TRUE(A().Put(1, Value::Int(10 + i)).ok());
    // Each memo has its own letter, so a total that points at the wrong memo shows up; 700 bytes
    // also take more than one 512-byte block.
    ASSERT_TRUE(A().Put(2, Value::Char(std::string(700, static_cast<char>('a' + i)), true)).ok());
  }
  ASSERT_TRUE(A().CreateIndex("mk", "K", [this] { return A().Get(0); }).ok());
  // The hook must be in place before OpenIndex, which gets its key function from it. This one
  // ignores the key text and always reads K of area 1.
  areas_.set_hooks(
      {[this](const std::string&, int) -> KeyFn { return [this] { return A().Get(0); }; }});
  ASSERT_TRUE(A().OpenIndex("mk").ok());
  ASSERT_TRUE(A().Total("tm", {"S"}).ok());
  WorkArea& b = areas_.area(2);
  ASSERT_TRUE(b.Use("tm").ok());
  ASSERT_EQ(b.RecCount(), 2u);
  EXPECT_EQ(b.GetNum(1), 21);
  EXPECT_EQ(b.Get(2).str(), std::string(700, 'a'));  // the run's first memo, in the new memo file
  ASSERT_TRUE(b.Skip(1).ok());
  EXPECT_EQ(b.GetNum(1), 25);
  EXPECT_EQ(b.Get(2).str(), std::string(700, 'c'));
  b.Close();
  ASSERT_TRUE(A().Zap().ok());
  // What remains is the memo file's 512-byte header block: Zap empties the memo file along with
  // the table.
  EXPECT_EQ(ReadFile(P("m.dbt")).size(), 512u);
  ASSERT_TRUE(A().AppendBlank().ok());
  ASSERT_TRUE(A().Put(2, Value::Char("fresh", true)).ok());
  EXPECT_EQ(A().Get(2).str(), "fresh");
  EXPECT_TRUE(areas_.CommitAll().ok());
}

TEST_F(MoreTable, MissingIndexIsBuiltWhenItsKeyIsGiven) {
  MakePeople();
  ASSERT_TRUE(A().Use("people").ok());
  AddNumbers(A(), {2, 1});
  // With no key given there is nothing to build from, so a missing index is an open error that may
  // be retried.
  Status s = A().OpenIndex("absent");
  EXPECT_EQ(s.info().gen_code, gen::kOpen);
  EXPECT_TRUE(s.info().can_retry);
  // Without a key compiler the key cannot be had.
  EXPECT_FALSE(A().OpenIndex("absent", "NUMBER").ok());
  // An empty KeyFn is how the hook says it does not know a key. Only "NUMBER" is known, which the
  // "NAME" index below relies on.
  areas_.set_hooks({[this](const std::string& text, int) -> KeyFn {
    if (text != "NUMBER") return {};
    return NumberKey(A());
  }});
  ASSERT_TRUE(A().OpenIndex("absent", "NUMBER").ok());
  EXPECT_TRUE(fs::Exists(P("absent.ntx")));
  // The records were added as 2, 1, so this order can come only from the newly built index.
  EXPECT_EQ(Walk(A()), (std::vector<int>{1, 2}));
  // A stored key the hook does not know: the open fails, nothing else changes.
  ASSERT_TRUE(A().CreateIndex("other", "NAME", NameKey(A())).ok());
  // No key is passed, so the one stored in the file, NAME, goes to the hook and is refused.
  s = A().OpenIndex("other");
  EXPECT_EQ(s.info().gen_code, gen::kOpen);
  EXPECT_EQ(A().IndexCount(), 1);
}

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

// Temporaries of atomic writes left by a crash go at the next open of their
// table or index; one that a live writer still holds stays.
TEST_F(MoreTable, LeftoversOfAtomicWritesAreRemovedAtOpen) {
  MakePeople();
  ASSERT_TRUE(A().Use("people").ok());
  ASSERT_TRUE(A().CreateIndex("num", "NUMBER", NumberKey(A())).ok());
  A().Close();
  // A temporary is named with a dot, the target's file name, another dot and six characters, which
  // ties it to its table, memo file or index.
  const std::vector<std::string> left = {".people.dbf.a1B2c3", ".people.dbt.Zz9999", ".num.ntx.q1w2e3"};
  for (const std::string& n : left) WriteFile(P(n), "half written");
  WriteFile(P(".other.dbf.a1B2c3"), "another table's");
  fs::AtomicFile live;
  // `live` has the same target as the first leftover, so the name alone cannot decide which one
  // goes. It stays uncommitted to the end of the test.
  ASSERT_EQ(live.Create(P("people.dbf")), 0);  // a writer still at work
  areas_.set_hooks({[this](const std::string&, int n) -> KeyFn { return NumberKey(areas_.area(n)); }});
  ASSERT_TRUE(A().Use("people").ok());
  ASSERT_TRUE(A().OpenIndex("num", "NUMBER").ok());
  for (const std::string& n : left) EXPECT_FALSE(fs::Exists(P(n))) << n;
  EXPECT_TRUE(fs::Exists(P(".other.dbf.a1B2c3")));
  EXPECT_TRUE(fs::Exists(live.temp_path()));
  EXPECT_TRUE(fs::IsAtomicTemp(fs::BaseName(live.temp_path())));
  EXPECT_FALSE(fs::IsAtomicTemp("people.dbf"));
}

// Names from outside resolve inside the allowed directories only.
TEST(FileSystem, IsInsideResolvesDotsAndLinks) {
  std::string root = MakeTempDir();
  ASSERT_EQ(fs::MakeDir(root + "/2026.12"), 0);
  ASSERT_EQ(::symlink("/tmp", (root + "/out").c_str()), 0);
  const std::vector<std::string> roots = {root};
  // The file does not exist: a name about to be created must be accepted too.
  EXPECT_TRUE(fs::IsInside(root + "/velt.dbf", roots));
  EXPECT_TRUE(fs::IsInside(root + "/2026.12/new.ntx", roots));
  EXPECT_TRUE(fs::IsInside(root + "/2026.12/../velt.dbf", roots));
  // The first ".." leads back to the root and the second one above it.
  EXPECT_FALSE(fs::IsInside(root + "/2026.12/../../v.txt", roots));
  // As text this path begins with the root; only following the link `out` to /tmp shows that it
  // leaves.
  EXPECT_FALSE(fs::IsInside(root + "/out/v.txt", roots));
  // A component that does not exist must not stop the ".." after it from being counted.
  EXPECT_FALSE(fs::IsInside(root + "/missing/../../v.txt", roots));
  EXPECT_FALSE(fs::IsInside("/etc/passwd", roots));
  // rm removes the link `out` itself and does not follow it into /tmp.
  std::system(("rm -rf '" + root + "'").c_str());
}

}  // namespace
}  // namespace velt::testing
