// Bad input: damaged headers, truncated files, wrong memo blocks, a header
// count that disagrees with the file. Each gives its exact error or warning,
// never a crash, and nothing is written.
#include <gtest/gtest.h>

#include "runtime/platform/cp866.h"
#include "table_test_util.h"

namespace velt::testing {
namespace {

using Damaged = TableTest;

// The people table's header is the 32-byte file header, five 32-byte field descriptors and the
// 0x0D terminator: 32 + 160 + 1 = 193 bytes. Record 1 starts at this offset.
constexpr std::size_t kHl = 32 + 5 * 32 + 1;
// One deletion flag plus field widths 6, 10, 8, 8 and 1 gives 34. This and kHl must follow any
// change to the fields MakePeople creates.
constexpr std::size_t kRl = 34;

TEST_F(Damaged, SingleByteCorruptionsOfTheHeader) {
  MakePeople();
  ASSERT_TRUE(A().Use("people").ok());
  AddNumbers(A(), {1, 2});
  A().Close();
  const std::string good = ReadFile(P("people.dbf"));
  // Offsets below 32 lie in the file header: 8 and 9 are the header length, low byte first, and 10
  // is the low byte of the record length. Descriptor i starts at 32 + 32 * i, with the type at
  // +11, the width at +16 and the decimals at +17, so 128 + 16 is the width of the fourth field.
  struct Case {
    std::size_t offset;
    char byte;
    std::string_view expect;  // part of the description
  } cases[] = {
      {0, 0x30, "это не таблица dBASE III"_cp},
      {8, 0x10, "длина заголовка"_cp},  // 16: shorter than one descriptor
      {9, 0x7F, "файл короче своего заголовка"_cp},
      {10, 0x05, "длина записи"_cp},
      {32 + 11, 'X', "неверно: тип поля NUMBER"_cp},
      {32 + 16, 0, "неверно: ширина поля NUMBER"_cp},
      {32 + 17, 9, "неверно: число десятичных знаков поля NUMBER"_cp},
      {128 + 16, 5, "неверно: ширина поля WHEN"_cp},  // a date is 8 wide
      {32, 0, "неверно: длина имени поля"_cp},
      {32, 0x0D, "нет полей"_cp},
  };
  // Each pass patches a new copy of the intact bytes, so exactly one byte is wrong at each open.
  for (const auto& c : cases) {
    std::string bad = good;
    bad[c.offset] = c.byte;
    WriteFile(P("people.dbf"), bad);
    Status s = A().Use("people");
    ASSERT_FALSE(s.ok()) << c.expect;
    EXPECT_EQ(s.info().gen_code, gen::kCorruption) << c.expect;
    EXPECT_NE(s.info().description.find(c.expect), std::string::npos) << s.info().description;
    EXPECT_EQ(s.info().filename, P("people.dbf"));
    // A refused open leaves the area unused, and the file keeps even its damaged byte: opening
    // repairs nothing.
    EXPECT_FALSE(A().used());
    EXPECT_EQ(ReadFile(P("people.dbf")), bad);
  }
}

TEST_F(Damaged, TruncatedFiles) {
  MakePeople();
  ASSERT_TRUE(A().Use("people").ok());
  AddNumbers(A(), {1, 2, 3});
  A().Close();
  const std::string good = ReadFile(P("people.dbf"));
  // Lengths 0, 10 and 31 end inside the file header, 40 ends inside the first descriptor, and kHl
  // - 1 = 192 lacks only the terminator. None of them can give a usable field list.
  for (std::size_t len :
       {std::size_t{0}, std::size_t{10}, std::size_t{31}, std::size_t{40}, kHl - 1}) {
    WriteFile(P("people.dbf"), good.substr(0, len));
    Status s = A().Use("people");
    ASSERT_FALSE(s.ok()) << len;
    EXPECT_EQ(s.info().gen_code, gen::kCorruption) << len;
  }
  // Cut inside the last record: the two whole records are there.
  WriteFile(P("people.dbf"), good.substr(0, kHl + 2 * kRl + 5));
  // The file is now 193 + 68 + 5 = 266 bytes while its header still counts three records. Since
  // the field list is whole, the open succeeds and the loss is reported through open_warning()
  // instead of the returned status.
  ASSERT_TRUE(A().Use("people").ok());
  EXPECT_EQ(A().RecCount(), 2u);
  EXPECT_EQ(A().open_warning().info().gen_code, gen::kCorruption);
  EXPECT_EQ(A().open_warning().info().severity, 1);
  EXPECT_EQ(Walk(A()), (std::vector<int>{1, 2}));
}

TEST_F(Damaged, HeaderCountDisagreesWithLength) {
  MakePeople();
  ASSERT_TRUE(A().Use("people").ok());
  AddNumbers(A(), {1, 2, 3});
  A().Close();
  std::string b = ReadFile(P("people.dbf"));
  // Header says more than the file holds (cut): told. Fewer, with whole
  // records after them (a kill between the records and their count): the
  // count is made true on disk without a word. Fewer with a part of a record
  // at the end, or read only: told, the file left as it is.
  struct Case {
    char count;
    std::string tail;  // bytes added at the end
    bool read_only;
    bool warned;
  } cases[] = {{9, "", false, true},
               {1, "", false, false},
               {1, "12", false, true},
               {1, "", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " +" + std::to_string(c.tail.size()) +
                 (c.read_only ? " read only" : ""));
    b[4] = c.count;
    WriteFile(P("people.dbf"), b + c.tail);
    OpenOptions o;
    o.read_only = c.read_only;
    ASSERT_TRUE(A().Use("people", o).ok());
    EXPECT_EQ(A().RecCount(), 3u);
    EXPECT_EQ(!A().open_warning().ok(), c.warned);
    if (c.warned) {
      const ErrorInfo& w = A().open_warning().info();
      EXPECT_NE(w.description.find(std::string("не совпадает с длиной файла"_cp)),
                std::string::npos)
          << w.description;
      EXPECT_EQ(w.filename, P("people.dbf"));
    }
    EXPECT_EQ(ReadFile(P("people.dbf"))[4], c.warned ? c.count : 3);
    EXPECT_EQ(Walk(A()), (std::vector<int>{1, 2, 3}));
    if (c.read_only) {
      A().Close();
      ASSERT_TRUE(A().Use("people").ok());
    }
    // The next append puts header and length in agreement again.
    AddNumbers(A(), {4});
    A().Close();
    ASSERT_TRUE(A().Use("people").ok());
    EXPECT_TRUE(A().open_warning().ok());
    EXPECT_EQ(A().RecCount(), 4u);
    ASSERT_TRUE(A().GoBottom().ok());
    ASSERT_TRUE(A().Delete().ok());
    ASSERT_TRUE(A().Pack().ok());
    A().Close();
    b = ReadFile(P("people.dbf"));
  }
}

TEST_F(Damaged, WrongMemoBlock) {
  ASSERT_TRUE(
      areas_.Create("memo", {{"ID", FieldType::kNumeric, 3, 0}, {"TEXT", FieldType::kMemo, 10, 0}})
          .ok());
  ASSERT_TRUE(A().Use("memo").ok());
  ASSERT_TRUE(A().AppendBlank().ok());
  ASSERT_TRUE(A().Put(1, Value::Char("hello", true)).ok());
  A().Close();
  std::string b = ReadFile(P("memo.dbf"));
  const std::size_t hl = 32 + 2 * 32 + 1;
  struct Case {
    const char* digits;
    std::string_view expect;
  } cases[] = {{"      9999", "за концом файла"_cp}, {"    12ab  ", "номер блока мемо"_cp}};
  for (const auto& c : cases) {
    b.replace(hl + 1 + 3, 10, c.digits);
    WriteFile(P("memo.dbf"), b);
    ASSERT_TRUE(A().Use("memo").ok());
    Value v = A().Get(1);
    EXPECT_EQ(v.str(), "");
    EXPECT_EQ(A().last_status().info().gen_code, gen::kCorruption);
    EXPECT_NE(A().last_status().info().description.find(c.expect), std::string::npos)
        << A().last_status().info().description;
    A().Close();
  }
  // A memo file that is missing altogether fails the open.
  std::remove(P("memo.dbt").c_str());
  Status s = A().Use("memo");
  EXPECT_EQ(s.info().gen_code, gen::kOpen);
}

TEST_F(Damaged, LoneEofByteEndsAMemo) {
  ASSERT_TRUE(areas_.Create("memo", {{"TEXT", FieldType::kMemo, 10, 0}}).ok());
  ASSERT_TRUE(A().Use("memo").ok());
  ASSERT_TRUE(A().AppendBlank().ok());
  ASSERT_TRUE(A().Put(0, Value::Char("abcdef", true)).ok());
  A().Close();
  std::string m = ReadFile(P("memo.dbt"));
  // Block 0 of the memo file is its header, so the first memo starts at byte 512. The text becomes
  // "abc", 0x1A, "xf"; the x makes sure that one mark, not a pair, ends the memo.
  m[512 + 3] = 0x1A;
  m[512 + 4] = 'x';
  WriteFile(P("memo.dbt"), m);
  ASSERT_TRUE(A().Use("memo").ok());
  EXPECT_EQ(A().Get(0).str(), "abc");
}

TEST_F(Damaged, ForeignOrDamagedIndexIsNeverRead) {
  MakePeople();
  ASSERT_TRUE(A().Use("people").ok());
  AddNumbers(A(), {3, 1, 2});
  ASSERT_TRUE(A().CreateIndex("num", "NUMBER", NumberKey(A())).ok());
  areas_.set_hooks({[this](const std::string& text, int area) -> KeyFn {
    WorkArea& a = areas_.area(area);
    if (text == "NUMBER") return [&a] { return a.Get(0); };
    return {};
  }});
  const std::string good = ReadFile(P("num.ntx"));
  struct Case {
    const char* what;
    std::string bytes;
    std::string expect;
  } cases[] = {
      {"other program", std::string(8192, '\x01'), std::string("это не индекс этой программы"_cp)},
      {"short", good.substr(0, 100), std::string("это не индекс этой программы"_cp)},
      {"version",
       [&] {
         std::string b = good;
         b[8] = 9;
         return b;
       }(),
       std::string("неизвестная версия индекса"_cp)},
      {"checksum",
       [&] {
         std::string b = good;
         b[40] ^= 1;
         return b;
       }(),
       std::string("неверная контрольная сумма заголовка"_cp)},
      {"extra page", good + std::string(4096, '\0'), std::string("неверные поля заголовка"_cp)},
  };
  for (const auto& c : cases) {
    WriteFile(P("num.ntx"), c.bytes);
    A().CloseIndexes();
    Status s = A().OpenIndex("num");
    ASSERT_FALSE(s.ok()) << c.what;
    EXPECT_EQ(s.info().gen_code, gen::kCorruption) << c.what;
    EXPECT_NE(s.info().description.find(c.expect), std::string::npos) << s.info().description;
    EXPECT_EQ(A().IndexCount(), 0);
    // With a key to rebuild from, the file is treated as missing and rebuilt.
    ASSERT_TRUE(A().OpenIndex("num", "NUMBER").ok()) << c.what;
    EXPECT_EQ(Walk(A()), (std::vector<int>{1, 2, 3})) << c.what;
  }
}

TEST_F(Damaged, DamagedIndexPageIsAnErrorNotACrash) {
  MakePeople();
  ASSERT_TRUE(A().Use("people").ok());
  AddNumbers(A(), {3, 1, 2});
  ASSERT_TRUE(A().CreateIndex("num", "NUMBER", NumberKey(A())).ok());
  std::string b = ReadFile(P("num.ntx"));
  b[4096] = 7;  // the only leaf: unknown page kind
  WriteFile(P("num.ntx"), b);
  areas_.set_hooks({[this](const std::string&, int area) -> KeyFn {
    WorkArea& a = areas_.area(area);
    return [&a] { return a.Get(0); };
  }});
  // The index header is undamaged, so the open passes. The bad page is met only when GoTop or Seek
  // descends to it, and both must report it.
  ASSERT_TRUE(A().OpenIndex("num").ok());
  Status s = A().GoTop();
  EXPECT_EQ(s.info().gen_code, gen::kCorruption);
  s = A().Seek(Value::Num(1, 6, 0));
  EXPECT_EQ(s.info().gen_code, gen::kCorruption);
}

}  // namespace
}  // namespace velt::testing
