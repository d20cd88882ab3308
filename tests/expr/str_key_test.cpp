// The compound key str(N1)+str(N2)+... is assembled from the record's bytes;
// whatever a numeric field holds, it must be the evaluator's text byte for byte.
#include <filesystem>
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

}  // namespace
}  // namespace velt::testing
