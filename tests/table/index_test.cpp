// Index files: key encodings, seek, upkeep on every change, pack, zap,
// total, and the B+tree itself against a reference model.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "runtime/platform/file_system.h"
#include "runtime/table/key_codec.h"
#include "runtime/table/ntx_index.h"
#include "runtime/value/number_rules.h"
#include "table_test_util.h"

namespace velt::testing {
namespace {

using Index = TableTest;

// The key as a string, because std::string compares its characters as unsigned bytes; the tests
// can then use EXPECT_LT for the byte order an index keeps.
std::string Key(const Value& v, KeyType t, int len) {
  std::string out(static_cast<std::size_t>(len), '\0');
  EncodeKey(v, t, len, reinterpret_cast<uint8_t*>(out.data()));
  return out;
}

// The header checksum is the standard CRC-32: the check value, and the
// eight-bytes-at-a-time path against one byte at a time at every length.
TEST(Checksum, StandardCrc32AtEveryAlignment) {
  // An array of characters, not a string literal, so that sizeof counts nine bytes and no
  // terminating zero.
  const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(Crc32(check, sizeof check), 0xCBF43926u);
  std::mt19937 rng(3);
  std::vector<uint8_t> data(100);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  // Lengths 0 to 100 leave every remainder after groups of eight. At length 0 the loop below
  // changes nothing and both sides are 0.
  for (std::size_t n = 0; n <= data.size(); ++n) {
    uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
      c ^= data[i];
      // The plain bitwise form: the low bit leaves first, so the polynomial is the reflected one.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    ASSERT_EQ(Crc32(data.data(), n), c ^ 0xFFFFFFFFu) << n;
  }
}

TEST(KeyCodec, BytesSortInValueOrder) {
  // Ascending, so comparing neighbours proves the whole order. The values cross zero because the
  // bytes of a plain double would put larger negative numbers later. The pair -0.001 and 0 must
  // stay apart although the values carry two decimals.
  std::vector<double> nums = {-1e9, -100.5, -2, -1, -0.001, 0, 0.001, 1, 2, 99.99, 1e12};
  for (std::size_t i = 1; i < nums.size(); ++i)
    EXPECT_LT(Key(Value::Num(nums[i - 1], 2), KeyType::kNumeric, 8),
              Key(Value::Num(nums[i], 2), KeyType::kNumeric, 8))
        << nums[i - 1] << " < " << nums[i];
  // Negative zero equals zero but has another sign bit; with different keys, a seek for 0 could
  // miss a record.
  EXPECT_EQ(Key(Value::Num(-0.0, 0), KeyType::kNumeric, 8),
            Key(Value::Num(0, 0), KeyType::kNumeric, 8));
  Date d1 = Date::FromYmd(1999, 12, 31), d2 = Date::FromYmd(2000, 1, 1);
  // An empty date sorts before every real date tried here.
  EXPECT_LT(Key(Value::DateV(Date()), KeyType::kDate, 4), Key(Value::DateV(d1), KeyType::kDate, 4));
  EXPECT_LT(Key(Value::DateV(d1), KeyType::kDate, 4), Key(Value::DateV(d2), KeyType::kDate, 4));
  // Character keys have a fixed length: short text is filled with blanks and long text is cut.
  EXPECT_EQ(Key(Value::Char("ab"), KeyType::kChar, 4), "ab  ");
  EXPECT_EQ(Key(Value::Char("abcdef"), KeyType::kChar, 4), "abcd");
}

// The people table in area 1, with a hook that turns the key texts used here into functions. Each
// function reads the record its area stands on at the time of the call, so one function serves for
// building an index and for its later upkeep.
class Indexed : public Index {
 protected:
  void SetUp() override {
    MakePeople();
    ASSERT_TRUE(A().Use("people").ok());
    areas_.set_hooks({[this](const std::string& text, int n) -> KeyFn {
      WorkArea& a = areas_.area(n);
      if (text == "NUMBER") return [&a] { return a.Get(0); };
      if (text == "NAME") return [&a] { return a.Get(1); };
      if (text == "WHEN") return [&a] { return a.Get(3); };
      if (text == "str(NUMBER)+NAME")
        return [&a] {
          // The number is right-aligned in six characters, so 5 sorts before 40 as text too.
          // Record 40 named N10 gives "    40N10" followed by the blanks of the name field.
          return Value::Char(FormatNumber(a.GetNum(0), 6, 0) + std::string(a.GetRaw(1)));
        };
      return {};
    }});
  }
  // CreateIndex writes the file and OpenIndex adds it to the area's open indexes. Order numbers
  // follow the opening sequence, so the first Build of a test is order 1.
  void Build(const char* file, const char* key) {
    ASSERT_TRUE(A().CreateIndex(file, key, areas_.hooks().compile_key(key, 1)).ok());
    ASSERT_TRUE(A().OpenIndex(file).ok());
  }
};

TEST_F(Indexed, SeekNumericCharacterAndDate) {
  AddNumbers(A(), {-5, 10, -20, 0, 7});
  for (uint32_t r = 1; r <= 5; ++r) {
    ASSERT_TRUE(A().Goto(r).ok());
    // The date's day is the record number, so January 3 belongs to record 3, which holds -20.
    ASSERT_TRUE(A().Put(3, Value::DateV(Date::FromYmd(1996, 1, static_cast<int>(r)))).ok());
  }
  Build("num", "NUMBER");
  Build("name", "NAME");
  Build("when", "WHEN");
  // The first index opened stays in control after two more are opened: by name 10 would come
  // before 7, and by date -5 would come first.
  EXPECT_EQ(Walk(A()), (std::vector<int>{-20, -5, 0, 7, 10}));
  struct Case {
    int order;
    Value key;
    bool found;
    // Compared only when the key is expected to be found.
    int number;
  } cases[] = {
      {1, Value::Num(-5, 6, 0), true, -5},
      {1, Value::Int(-20), true, -20},
      {1, Value::Num(7.0, 2), true, 7},
      {1, Value::Int(8), false, 0},
      {2, Value::Char("N1"), true, 10},  // "N1" begins "N10"
      {2, Value::Char("N-2"), true, -20},
      {2, Value::Char("N10       "), true, 10},  // trailing blanks up to the key length
      {2, Value::Char("N10        x"), false, 0},
      {2, Value::Char("n10"), false, 0},  // exact: no case folding
      {2, Value::Char("N99"), false, 0},
      {3, Value::DateV(Date::FromYmd(1996, 1, 3)), true, -20},
      {3, Value::DateV(Date::FromYmd(1996, 1, 9)), false, 0},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(A().SetOrder(c.order).ok());
    // A key that is not there is no error: Seek succeeds, Found is false and the area stands at
    // the end of file.
    ASSERT_TRUE(A().Seek(c.key).ok());
    EXPECT_EQ(A().Found(), c.found) << c.order << " " << c.number;
    EXPECT_EQ(A().Eof(), !c.found);
    if (c.found) {
      EXPECT_EQ(A().GetNum(0), c.number);
    }
  }
  // A key of the wrong type is an error, without an order too.
  ASSERT_TRUE(A().SetOrder(1).ok());
  EXPECT_EQ(A().Seek(Value::Char("1")).info().gen_code, gen::kDataType);
  ASSERT_TRUE(A().SetOrder(0).ok());
  EXPECT_EQ(A().Seek(Value::Int(1)).info().gen_code, gen::kNoOrder);
  // Only three indexes are open. A number beyond them is accepted and leaves order 0, record
  // order, in force; the indexes stay open and can still be asked for by number, counted from 1.
  ASSERT_TRUE(A().SetOrder(9).ok());
  EXPECT_EQ(A().Order(), 0);
  EXPECT_EQ(A().IndexKey(2), "NAME");
  EXPECT_EQ(A().IndexFile(1), P("num.ntx"));
}

TEST_F(Indexed, SeekSkipsRecordsFailingTheFilter) {
  AddNumbers(A(), {1, 2, 2, 3});
  Build("num", "NUMBER");
  // Records 2 and 3 both hold 2. With record 2 hidden, the seek must go on to the next entry of
  // the same key.
  A().SetFilter([this] { return A().RecNo() != 2; }, "RECNO()#2");
  ASSERT_TRUE(A().Seek(Value::Int(2)).ok());
  EXPECT_TRUE(A().Found());
  EXPECT_EQ(A().RecNo(), 3u);
  // Now both are hidden, and the next visible record holds 3. Seek must not pass that one off as a
  // match.
  A().SetFilter([this] { return A().GetNum(0) != 2; }, "NUMBER#2");
  ASSERT_TRUE(A().Seek(Value::Int(2)).ok());
  EXPECT_FALSE(A().Found());
  EXPECT_TRUE(A().Eof());
}

TEST_F(Indexed, EveryOpenIndexFollowsPutAppendPackAndZap) {
  AddNumbers(A(), {30, 10, 20});
  Build("num", "NUMBER");
  Build("cmp", "str(NUMBER)+NAME");
  ASSERT_TRUE(A().SetOrder(1).ok());
  // Changing a keyed field moves the record in both orders.
  ASSERT_TRUE(A().Seek(Value::Int(10)).ok());
  ASSERT_TRUE(A().Put(0, Value::Int(40)).ok());
  EXPECT_EQ(A().GetNum(0), 40);
  // Stepping back from the record's new place gives 30; from its old place, first in the order,
  // there would be nothing before it.
  ASSERT_TRUE(A().Skip(-1).ok());
  EXPECT_EQ(A().GetNum(0), 30);  // the record moved to the end
  EXPECT_EQ(Walk(A()), (std::vector<int>{20, 30, 40}));
  // Order 2 was not in control during the change, yet it must have followed.
  ASSERT_TRUE(A().SetOrder(2).ok());
  EXPECT_EQ(Walk(A()), (std::vector<int>{20, 30, 40}));
  // Only the number changed, so the name part of the key is still N10.
  ASSERT_TRUE(A().Seek(Value::Char("    40N10")).ok());
  EXPECT_TRUE(A().Found());
  // Appends, then pack with deleted records, then zap.
  AddNumbers(A(), {5, 25, 35});
  EXPECT_EQ(Walk(A()), (std::vector<int>{5, 20, 25, 30, 35, 40}));
  for (int n : {20, 35}) {
    // Seek takes its key type from the order in control, and order 2 would refuse a number.
    ASSERT_TRUE(A().SetOrder(1).ok());
    ASSERT_TRUE(A().Seek(Value::Int(n)).ok());
    ASSERT_TRUE(A().Delete().ok());
  }
  // Pack renumbers the records that stay: 5 moves from record 4 to record 3. Index entries hold
  // record numbers, so both indexes must change with the table.
  ASSERT_TRUE(A().Pack().ok());
  EXPECT_EQ(A().RecCount(), 4u);
  for (int order : {0, 1, 2}) {
    ASSERT_TRUE(A().SetOrder(order).ok());
    std::vector<int> w = Walk(A());
    if (order == 0)
      EXPECT_EQ(w, (std::vector<int>{30, 40, 5, 25}));
    else
      EXPECT_EQ(w, (std::vector<int>{5, 25, 30, 40})) << order;
  }
  // The packed indexes are the files on disk: reopen and seek each record.
  A().CloseIndexes();
  // The first index reopened takes control, so the numeric seeks below need no SetOrder.
  ASSERT_TRUE(A().OpenIndex("num").ok());
  ASSERT_TRUE(A().OpenIndex("cmp").ok());
  for (int n : {5, 25, 30, 40}) {
    ASSERT_TRUE(A().Seek(Value::Int(n)).ok());
    EXPECT_TRUE(A().Found()) << n;
    EXPECT_EQ(A().GetNum(0), n);
  }
  ASSERT_TRUE(A().Zap().ok());
  EXPECT_EQ(A().RecCount(), 0u);
  // An empty table is at both ends at once.
  EXPECT_TRUE(A().Eof() && A().Bof());
  AddNumbers(A(), {8});
  ASSERT_TRUE(A().SetOrder(2).ok());
  EXPECT_EQ(Walk(A()), (std::vector<int>{8}));
  A().Close();
  // A 32-byte header, five field descriptors of 32 bytes, a terminator, one record of 34 bytes
  // with its deletion flag, and the end mark.
  EXPECT_EQ(ReadFile(P("people.dbf")).size(), 32u + 5 * 32 + 1 + 34 + 1);
}

TEST_F(Indexed, PackAndZapNeedExclusiveUse) {
  AddNumbers(A(), {1});
  A().Close();
  // The fixture opens the table exclusively, so it is closed and opened again as shared.
  ASSERT_TRUE(A().Use("people", {.shared = true}).ok());
  EXPECT_EQ(A().Pack().info().gen_code, gen::kShared);
  EXPECT_EQ(A().Zap().info().gen_code, gen::kShared);
  EXPECT_EQ(A().RecCount(), 1u);
}

TEST_F(Indexed, BuildReplacesTheFileAndAnOpenCopy) {
  AddNumbers(A(), {2, 1});
  Build("num", "NUMBER");
  EXPECT_EQ(Walk(A()), (std::vector<int>{1, 2}));
  // Rebuild the same file on another key while it is open.
  ASSERT_TRUE(A().CreateIndex("NUM.NTX", "NAME", areas_.hooks().compile_key("NAME", 1)).ok());
  // The open index is recognised although the name is written in another case, and order 1 now has
  // the new key.
  EXPECT_EQ(A().IndexKey(1), "NAME");
  ASSERT_TRUE(A().Seek(Value::Char("N2")).ok());
  EXPECT_TRUE(A().Found());
  // A key that changes type midway writes nothing.
  std::string before = ReadFile(P("num.ntx"));
  // Numbers for two calls, text from the third on. The table has two records, so this relies on
  // the build evaluating the key more often than once a record.
  int calls = 0;
  Status s = A().CreateIndex(
      "num", "odd", [&]() -> Value { return ++calls > 2 ? Value::Char("x") : Value::Int(1); });
  EXPECT_EQ(s.info().gen_code, gen::kDataType);
  EXPECT_EQ(ReadFile(P("num.ntx")), before);
}

TEST_F(Indexed, TotalOneRecordPerRunOfEqualKeys) {
  AddNumbers(A(), {2, 1, 2, 3, 1, 2});
  // By key: 1 has 2 + 5.75 = 7.75, 2 has 1.25 + 3.5 + 6 = 10.75, and 3 has 4. Quarters are exact
  // in a double, so the totals can be compared with ==.
  double sums[] = {1.25, 2, 3.5, 4, 5.75, 6};
  for (uint32_t r = 1; r <= 6; ++r) {
    ASSERT_TRUE(A().Goto(r).ok());
    ASSERT_TRUE(A().Put(2, Value::Num(sums[r - 1], 8, 2)).ok());
  }
  // Equal keys must lie together to form a run, so Total needs an order in control.
  EXPECT_EQ(A().Total("temp", {"SUM"}).info().gen_code, gen::kNoOrder);
  Build("num", "NUMBER");
  ASSERT_TRUE(A().Goto(4).ok());
  ASSERT_TRUE(A().Total("temp", {"sum"}).ok());
  EXPECT_EQ(A().RecNo(), 4u);  // the pointer stays where it was
  WorkArea& b = areas_.area(2);
  ASSERT_TRUE(b.Use("temp").ok());
  EXPECT_EQ(b.Fields().size(), A().Fields().size());
  std::vector<std::pair<int, double>> got;
  for (Status s = b.GoTop(); !b.Eof(); s = b.Skip(1))
    got.push_back({static_cast<int>(b.GetNum(0)), b.GetNum(2)});
  EXPECT_EQ(got, (std::vector<std::pair<int, double>>{{1, 7.75}, {2, 10.75}, {3, 4}}));
  b.Close();
  // With a condition, and a sum that no longer fits the field.
  ASSERT_TRUE(A().Total("temp", {"SUM"}, [this] { return A().GetNum(0) != 2; }).ok());
  ASSERT_TRUE(b.Use("temp").ok());
  // The condition drops every record with 2, leaving one total for 1 and one for 3.
  EXPECT_EQ(b.RecCount(), 2u);
  b.Close();
  ASSERT_TRUE(A().Goto(1).ok());
  // Record 1 has key 2, whose total becomes 99999.99 + 3.5 + 6 = 100009.49: nine characters for a
  // field of eight. The earlier temp.dbf must survive the failure.
  ASSERT_TRUE(A().Put(2, Value::Num(99999.99, 8, 2)).ok());
  std::string before = ReadFile(P("temp.dbf"));
  EXPECT_EQ(A().Total("temp", {"SUM"}).info().gen_code, gen::kDataWidth);
  EXPECT_EQ(ReadFile(P("temp.dbf")), before);
  EXPECT_EQ(A().Total("temp", {"NAME"}).info().gen_code, gen::kDataType);
}

TEST_F(Indexed, StructureTables) {
  ASSERT_TRUE(areas_.CreateStructureTable("velt.str").ok());
  WorkArea& s = areas_.area(2);
  ASSERT_TRUE(s.Use("velt.str").ok());
  ASSERT_EQ(s.FieldCount(), 4);
  EXPECT_EQ(s.Field(0).name, "FIELD_NAME");
  EXPECT_EQ(s.Field(3).width, 3);
  // Names and types are in mixed case on purpose: the table made from them must have upper-case
  // names and accept "m" as memo.
  struct Row {
    const char* name;
    const char* type;
    int len, dec;
  } rows[] = {{"number", "N", 6, 0}, {"NOTES", "m", 10, 0}, {"Summa", "N", 12, 2},
              {"T_DATE", "D", 8, 0}, {"FLAG", "L", 1, 0},   {"LONGTEXT", "C", 44, 1}};
  for (const auto& r : rows) {
    ASSERT_TRUE(s.AppendBlank().ok());
    ASSERT_TRUE(s.Put(0, Value::Char(r.name)).ok());
    ASSERT_TRUE(s.Put(1, Value::Char(r.type)).ok());
    ASSERT_TRUE(s.Put(2, Value::Int(r.len)).ok());
    ASSERT_TRUE(s.Put(3, Value::Int(r.dec)).ok());
  }
  s.Close();
  ASSERT_TRUE(areas_.CreateFrom("asset.dbf", "VELT.STR").ok());
  ASSERT_TRUE(s.Use("asset").ok());
  ASSERT_EQ(s.FieldCount(), 6);
  EXPECT_EQ(s.Field(0).name, "NUMBER");
  EXPECT_EQ(s.Field(1).type, FieldType::kMemo);
  EXPECT_EQ(s.Field(2).width, 12);
  EXPECT_EQ(s.Field(2).decimals, 2);
  EXPECT_EQ(s.Field(3).type, FieldType::kDate);
  EXPECT_EQ(s.Field(5).width, 300);  // 44 + 1 * 256
  // The memo field brings a memo file beside the table.
  EXPECT_TRUE(fs::Exists(P("asset.dbt")));
  s.Close();
  // A field the engine cannot make is a create error naming the field.
  ASSERT_TRUE(s.Use("velt.str").ok());
  // Use stands on the first record, so this gives the field NUMBER a length of 0.
  ASSERT_TRUE(s.Put(2, Value::Int(0)).ok());
  s.Close();
  Status st = areas_.CreateFrom("bad.dbf", "velt.str");
  EXPECT_EQ(st.info().gen_code, gen::kCreate);
  EXPECT_NE(st.info().description.find("NUMBER"), std::string::npos);
  EXPECT_EQ(areas_.CreateFrom("x.dbf", "missing.str").info().gen_code, gen::kOpen);
}

// The tree against a reference: random inserts and erases with long keys so
// that pages split on several levels, checked by full walks and seeks.
TEST(NtxTree, RandomChangesMatchAModel) {
  std::string dir = MakeTempDir();
  std::string path = dir + "/t.ntx";
  NtxInfo info;
  info.type = KeyType::kChar;
  // Long keys leave room for few entries in a page, so a few thousand entries already make a deep
  // tree.
  info.key_len = 120;
  info.key_text = "K";
  const int esz = info.entry_size();
  std::mt19937 rng(7);
  // An entry is its key followed by its record number. The set orders whole entries by bytes, as
  // the tree must, and the record number keeps equal keys apart.
  std::set<std::string> model;
  auto entry = [&](int key, uint32_t rec) {
    std::string e(static_cast<std::size_t>(esz), ' ');
    std::string k = std::to_string(key);
    e.replace(0, k.size(), k);
    EncodeRecno(rec, reinterpret_cast<uint8_t*>(&e[static_cast<std::size_t>(info.key_len)]));
    return e;
  };
  {
    NtxBuilder b(path, info);
    ASSERT_TRUE(b.Start().ok());
    // Fifty keys with six records each: key 0 gets records 1, 51, 101 and so on. The builder is
    // then fed from the set, in ascending order.
    for (int i = 0; i < 300; ++i) model.insert(entry(i % 50, static_cast<uint32_t>(i + 1)));
    for (const auto& e : model) ASSERT_TRUE(b.Add(reinterpret_cast<const uint8_t*>(e.data())).ok());
    ASSERT_TRUE(b.Finish().ok());
  }
  NtxIndex ix;
  ASSERT_TRUE(ix.Open(path, false).ok());
  // Above the 300 record numbers used by the builder, so no entry is ever inserted twice.
  uint32_t next_rec = 1000;
  for (int step = 0; step < 6000; ++step) {
    // About two inserts for each erase, so the tree grows while it is changed. An empty model has
    // nothing to erase.
    if (rng() % 3 != 0 || model.empty()) {
      std::string e = entry(static_cast<int>(rng() % 400), next_rec++);
      model.insert(e);
      ASSERT_TRUE(ix.Insert(reinterpret_cast<const uint8_t*>(e.data())).ok());
    } else {
      auto it = model.begin();
      std::advance(it, rng() % model.size());
      // The entry's bytes belong to the set, so the tree erases it before the model does.
      ASSERT_TRUE(ix.Erase(reinterpret_cast<const uint8_t*>(it->data())).ok());
      model.erase(it);
    }
    // The last check falls on step 5999, after the final change.
    if (step % 1000 == 999) {
      // The second index reads the file, so the changes must be written first.
      ASSERT_TRUE(ix.Flush().ok());
      NtxIndex fresh;  // what is on disk
      ASSERT_TRUE(fresh.Open(path, true).ok());
      for (NtxIndex* x : {&ix, &fresh}) {
        std::vector<std::string> walk;
        NtxIndex::Pos p;
        ASSERT_TRUE(x->First(&p).ok());
        std::string e(static_cast<std::size_t>(esz), '\0');
        while (p.valid()) {
          ASSERT_TRUE(x->EntryAt(p, reinterpret_cast<uint8_t*>(e.data())).ok());
          walk.push_back(e);
          ASSERT_TRUE(x->Next(&p).ok());
        }
        ASSERT_EQ(walk, std::vector<std::string>(model.begin(), model.end())) << step;
        std::vector<std::string> back;
        ASSERT_TRUE(x->Last(&p).ok());
        while (p.valid()) {
          ASSERT_TRUE(x->EntryAt(p, reinterpret_cast<uint8_t*>(e.data())).ok());
          back.push_back(e);
          ASSERT_TRUE(x->Prev(&p).ok());
        }
        ASSERT_EQ(back, std::vector<std::string>(model.rbegin(), model.rend()));
      }
      for (int k = 0; k < 400; k += 7) {
        // Record number 0 sorts before every real one, so the target lands on the first entry of
        // its key or, if the key is gone, on the next key's.
        std::string t = entry(k, 0);
        auto want = model.lower_bound(t);
        NtxIndex::Pos p;
        ASSERT_TRUE(ix.LowerBound(reinterpret_cast<const uint8_t*>(t.data()), &p).ok());
        ASSERT_EQ(p.valid(), want != model.end());
        if (p.valid()) {
          std::string e(static_cast<std::size_t>(esz), '\0');
          ASSERT_TRUE(ix.EntryAt(p, reinterpret_cast<uint8_t*>(e.data())).ok());
          EXPECT_EQ(e, *want);
        }
      }
    }
  }
  // The count must have followed every insert and erase as well as the build.
  EXPECT_EQ(ix.entry_count(), model.size());
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
}  // namespace velt::testing
