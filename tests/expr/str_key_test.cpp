// The compound key str(N1)+str(N2)+... is assembled from the record's bytes;
// whatever a numeric field holds, it must be the evaluator's text byte for byte.
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/expr/expr_fixture.h"

namespace velt::testing {
namespace {

namespace fs = std::filesystem;

class StrKeyTest : public ExprTest {
 protected:
  StrKeyTest() {
    dir_ = fs::temp_directory_path() / ("velt_strkey_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ctx().areas().set_working_dir(dir_.string());
  }
  ~StrKeyTest() override {
    ctx().areas().CloseAll();
    fs::remove_all(dir_);
  }

  // One record per row of raw field texts (A: 6 wide, B: 14,2; C: 5,3; D: 18).
  void MakeRaw(const std::vector<std::vector<std::string>>& rows) {
    const std::vector<FieldDesc> fields = {{"A", FieldType::kNumeric, 6, 0},
                                           {"B", FieldType::kNumeric, 14, 2},
                                           {"C", FieldType::kNumeric, 5, 3},
                                           {"D", FieldType::kNumeric, 18, 0}};
    ASSERT_TRUE(ctx().areas().Create("k.dbf", fields).ok());
    WorkArea& a = ctx().areas().area(1);
    ASSERT_TRUE(a.Use("k.dbf").ok());
    for (std::size_t r = 0; r < rows.size(); ++r) ASSERT_TRUE(a.AppendBlank().ok());
    ctx().areas().CloseAll();
    const uint16_t header = 32 + 4 * 32 + 1, record = 1 + 6 + 14 + 5 + 18;
    {
      std::fstream f((dir_ / "k.dbf").string(), std::ios::in | std::ios::out | std::ios::binary);
      for (std::size_t r = 0; r < rows.size(); ++r) {
        std::string rec;
        for (std::size_t i = 0; i < rows[r].size(); ++i) {
          std::string t = rows[r][i];
          t.resize(static_cast<std::size_t>(fields[i].width), ' ');
          rec += t;
        }
        f.seekp(static_cast<std::streamoff>(header + r * record + 1));
        f.write(rec.data(), static_cast<std::streamsize>(rec.size()));
      }
    }
    ctx().set_error_handler([](Context&, const ErrorInfo&) { return ErrorResult{}; });
    ctx().areas().Select(1);
    ASSERT_TRUE(ctx().areas().area(1).Use("k.dbf").ok());
  }

  // Every record: the key callable against the evaluator's own result.
  void ExpectSameKeys(const std::string& text) {
    KeyFn key = ctx().eval().KeyOf(text, 1);
    WorkArea& a = ctx().areas().area(1);
    ASSERT_TRUE(a.GoTop().ok());
    int n = 0;
    while (!a.Eof()) {
      EXPECT_EQ(Show(key()), Show(ctx().eval().Eval(text))) << text << " record " << a.RecNo();
      ASSERT_TRUE(a.Skip(1).ok());
      ++n;
    }
    EXPECT_GT(n, 0);
  }

  fs::path dir_;
};

TEST_F(StrKeyTest, OddSpellingsOfNumbersGiveTheEvaluatorsKey) {
  // Written as the engine writes them, and as other writers or damage leave them.
  MakeRaw({{"     1", "          0.00", "0.125", "                 7"},
           {"  -123", "     -12345.67", "-.500", "999999999999999999"},
           {"000042", "12345.6789    ", "  0.5", "  123456789012345"},
           {"", "", "", ""},
           {"    -0", "         -0.00", "-0.000", "    -0"},
           {"  +5  ", "   1.005      ", "1.2e3", "   12345678901234567"},
           {"******", "**************", "*****", "   ***"},
           {"  1 2 ", "         .25  ", " 9.99", "-99999999999999999"},
           {"ab1c  ", "          1.5", "  1.0", "           0000"}});
  for (const char* text : {"str(A)+str(B)+str(C)", "str(D)", "str(B)+str(D)+str(A)",
                           "STR(a) + Str(c)"})
    ExpectSameKeys(text);
}

TEST_F(StrKeyTest, RandomFieldsGiveTheEvaluatorsKey) {
  std::mt19937 rng(19);
  const char alphabet[] = "0123456789 -.+*";
  std::vector<std::vector<std::string>> rows;
  for (int r = 0; r < 400; ++r) {
    std::vector<std::string> row;
    for (int w : {6, 14, 5, 18}) {
      std::string t;
      if (r % 2 == 0) {
        // Mostly numbers as the engine writes them.
        std::uniform_int_distribution<long long> d(-99999, 99999);
        long long v = d(rng);
        t = std::to_string(v);
        if (w == 14) t = FormatNumber(static_cast<double>(v) / 100, 14, 2);
        if (w == 5) t = FormatNumber(static_cast<double>(v % 1000) / 1000, 5, 3);
        t = std::string(t.size() < static_cast<std::size_t>(w) ? w - t.size() : 0, ' ') + t;
      } else {
        for (int i = 0; i < w; ++i) t += alphabet[rng() % (sizeof alphabet - 1)];
      }
      row.push_back(t);
    }
    rows.push_back(row);
  }
  MakeRaw(rows);
  ExpectSameKeys("str(A)+str(B)+str(C)+str(D)");
}

// The table builds the entries of such an index from the field bytes; the
// order must be the one of an index built through the evaluator, record for
// record, whether the records come one by one or in an append run.
class FieldBytesKeyTest : public StrKeyTest {
 protected:
  // The record numbers of area `n` in the order of its index.
  std::vector<uint32_t> Order(int n) {
    WorkArea& a = ctx().areas().area(n);
    std::vector<uint32_t> out;
    EXPECT_TRUE(a.GoTop().ok());
    while (!a.Eof()) {
      out.push_back(a.RecNo());
      EXPECT_TRUE(a.Skip(1).ok());
    }
    return out;
  }
  // Copies area 1's records into `file` (open in area `n` with the index on
  // `key`), field bytes as they stand.
  void CopyInto(int n, const std::string& file, const std::string& key, bool run) {
    WorkArea& src = ctx().areas().area(1);
    std::vector<FieldDesc> fields;
    for (int i = 0; i < src.FieldCount(); ++i) fields.push_back(src.Field(i));
    ASSERT_TRUE(ctx().areas().Create(file, fields).ok());
    WorkArea& dst = ctx().areas().area(n);
    ASSERT_TRUE(dst.Use(file).ok());
    ASSERT_TRUE(dst.OpenIndex(file + "x", key).ok());
    if (run) {
      ASSERT_TRUE(dst.BeginAppendRun().ok());
    }
    ASSERT_TRUE(src.SetOrder(0).ok());
    ASSERT_TRUE(src.GoTop().ok());
    while (!src.Eof()) {
      ASSERT_TRUE(dst.AppendBlank().ok());
      for (int i = 0; i < src.FieldCount(); ++i) ASSERT_TRUE(dst.PutRaw(i, src.GetRaw(i)).ok());
      ASSERT_TRUE(src.Skip(1).ok());
    }
    ASSERT_TRUE(dst.Commit().ok());
  }
  void ExpectSameOrders(const std::string& key) {
    WorkArea& a = ctx().areas().area(1);
    ASSERT_TRUE(a.OpenIndex("k.ntx", key).ok());  // built through the evaluator
    ASSERT_TRUE(a.SetOrder(1).ok());
    const std::vector<uint32_t> want = Order(1);
    ASSERT_EQ(want.size(), a.RecCount());
    CopyInto(2, "one.dbf", key, false);
    CopyInto(3, "run.dbf", key, true);
    EXPECT_EQ(Order(2), want) << key;
    EXPECT_EQ(Order(3), want) << key;
  }
};

TEST_F(FieldBytesKeyTest, OddSpellingsOrderAsTheEvaluatorsKey) {
  MakeRaw({{"     1", "          0.00", "0.125", "                 7"},
           {"  -123", "     -12345.67", "-.500", "999999999999999999"},
           {"000042", "12345.6789    ", "  0.5", "  123456789012345"},
           {"", "", "", ""},
           {"    -0", "         -0.00", "-0.000", "    -0"},
           {"     0", "          0.00", "0.000", "                 0"},
           {"  +5  ", "   1.005      ", "1.2e3", "   12345678901234567"},
           {"******", "**************", "*****", "   ***"},
           {"     5", "          1.01", "1.200", "              1200"},
           {"  1 2 ", "         .25  ", " 9.99", "-99999999999999999"},
           {"    12", "          0.25", "9.990", "                12"},
           {"ab1c  ", "          1.5", "  1.0", "           0000"}});
  ExpectSameOrders("str(A)+str(B)+str(C)+str(D)");
}

TEST_F(FieldBytesKeyTest, RandomFieldsOrderAsTheEvaluatorsKey) {
  std::mt19937 rng(4);
  std::vector<std::vector<std::string>> rows;
  for (int r = 0; r < 600; ++r) {
    // Few distinct values, so that equal keys meet; one field in four spelt oddly.
    std::vector<std::string> row;
    const int widths[] = {6, 14, 5, 18}, decs[] = {0, 2, 3, 0};
    for (int i = 0; i < 4; ++i) {
      double v = static_cast<double>(static_cast<int>(rng() % 41) - 20) / (decs[i] ? 8 : 1);
      std::string t = FormatNumber(v, widths[i], decs[i]);
      if (rng() % 4 == 0) t = rng() % 2 ? std::to_string(static_cast<int>(v)) : "0" + t.substr(1);
      row.push_back(t);
    }
    rows.push_back(row);
  }
  MakeRaw(rows);
  ExpectSameOrders("str(A)+str(B)+str(C)");
  EXPECT_EQ(ctx().areas().area(1).RecCount(), 600u);
}

// Records changed in place under several open indexes: one on a field alone,
// one on a str() chain, one the table cannot read from the bytes. A change
// of a field that is not in a key leaves that index as it is; a change of
// one in it moves the entry; every index keeps its order and every record.
TEST_F(FieldBytesKeyTest, ChangedRecordsKeepEveryOpenIndexInOrder) {
  std::vector<std::vector<std::string>> rows;
  for (int r = 0; r < 40; ++r)
    rows.push_back({std::to_string(100 - r), std::to_string(r % 7) + ".00", "0.125",
                    std::to_string(r * 3)});
  MakeRaw(rows);
  WorkArea& a = ctx().areas().area(1);
  const std::vector<std::string> keys = {"A", "str(B)+str(A)", "str(C+D)"};
  for (std::size_t k = 0; k < keys.size(); ++k)
    ASSERT_TRUE(a.OpenIndex("i" + std::to_string(k) + ".ntx", keys[k]).ok());
  auto expect_ordered = [&](const char* after) {
    for (std::size_t k = 0; k < keys.size(); ++k) {
      ASSERT_TRUE(a.SetOrder(static_cast<int>(k) + 1).ok());
      KeyFn key = ctx().eval().KeyOf(keys[k], 1);
      std::vector<uint32_t> order = Order(1);
      EXPECT_EQ(order.size(), a.RecCount()) << keys[k] << " after " << after;
      Value last;
      for (std::size_t i = 0; i < order.size(); ++i) {
        ASSERT_TRUE(a.Goto(order[i]).ok());
        const Value v = key();
        if (i > 0)
          EXPECT_TRUE(v.is_num() ? last.num() <= v.num() : last.str() <= v.str())
              << keys[k] << " after " << after << ": record " << order[i];
        last = v;
      }
    }
    ASSERT_TRUE(a.SetOrder(0).ok());
  };
  // field, new value of record r
  const std::vector<std::pair<int, std::function<double(int)>>> changes = {
      {3, [](int r) { return 1000 - r; }},     // D: in the third key only
      {0, [](int r) { return r * 5 % 17; }},   // A: in the first two
      {1, [](int r) { return (r * 11) % 5; }}, // B: in the second
      {2, [](int r) { return r % 3; }},        // C: in the third
  };
  for (const auto& [field, value] : changes) {
    for (uint32_t r = 1; r <= a.RecCount(); ++r) {
      ASSERT_TRUE(a.Goto(r).ok());
      const FieldDesc& f = a.Field(field);
      ASSERT_TRUE(a.Put(field, Value::Num(value(static_cast<int>(r)), f.width, f.decimals)).ok());
    }
    ASSERT_TRUE(a.Commit().ok());
    expect_ordered(a.Field(field).name.c_str());
  }
}

// A str of the application's own, a memory variable or a field of another
// type: the key is left to the full evaluation and follows it.
TEST_F(StrKeyTest, OtherMeaningsOfTheTextAreEvaluated) {
  MakeRaw({{"     7", "          2.50", "0.125", "                 3"}});
  ctx().vars().SetPublic("M", Value::Num(4, 3, 0));
  EXPECT_EQ(Show(ctx().eval().KeyOf("str(A)+str(M)", 1)()), "C:     7  4");
  KeyFn key = ctx().eval().KeyOf("str(A)+str(B)", 1);
  EXPECT_EQ(Show(key()), "C:     7          2.50");
  ctx().functions().Register("STR", [](Context&, Args) { return Value::Char("x"); });
  EXPECT_EQ(Show(key()), "C:xx");
}

// An index opened while str is the run-time's own follows a later str of the
// application's, and the evaluator with its quick paths off, in the entries
// the table writes.
TEST_F(StrKeyTest, FieldBytesKeyFollowsTheEvaluator) {
  MakeRaw({{"     7", "          2.50", "0.125", "                 3"}});
  WorkArea& a = ctx().areas().area(1);
  ASSERT_TRUE(a.OpenIndex("ab.ntx", "str(A)+str(B)").ok());
  auto append = [&](const char* a_text) {
    ASSERT_TRUE(a.AppendBlank().ok());
    ASSERT_TRUE(a.PutRaw(0, a_text).ok());
    ASSERT_TRUE(a.PutRaw(1, "          1.25").ok());
    ASSERT_TRUE(a.Commit().ok());
  };
  ctx().eval().set_fast_paths(false);
  ctx().functions().Register("STR", [](Context&, Args a) {
    return Value::Char(a.size() && a[0].is_num() && a[0].num() == 9 ? "y" : "x");
  });
  append("     9");
  ASSERT_TRUE(a.Seek(Value::Char("yx")).ok());
  EXPECT_TRUE(a.Found());
  EXPECT_EQ(a.RecNo(), 2u);
  ctx().eval().set_fast_paths(true);
  append("     8");
  ASSERT_TRUE(a.Seek(Value::Char("xx")).ok());
  EXPECT_TRUE(a.Found());
  ASSERT_TRUE(a.Seek(Value::Char("     8          1.25")).ok());
  EXPECT_FALSE(a.Found());
}

}  // namespace
}  // namespace velt::testing
