// The configuration loader on the sample installation and on tables changed
// to show its edge cases.
#include "core/config.h"

#include "core/period.h"
#include "core/start_up.h"
#include "core_fixture.h"

namespace velt {
namespace {

// Tests change the installed tables first and load a Copy afterwards, because the arrays are
// filled from the tables at load time.
class ConfigTest : public CoreTest {
 protected:
  void SetUp() override { Install(); }
  // INITCONFIG in a fresh copy, as start-up runs it.
  void Load(Copy& c) {
    INITVARS(*c.ctx);
    INITCOLOR(*c.ctx, Value::Char(""));
    INITCONFIG(*c.ctx);
  }
  // An unknown name gives nil, so a missing variable and one holding nil look the same. The
  // fallback is static because a reference to it is returned.
  static const Value& Var(Copy& c, const char* name) {
    static const Value kNil;
    const Value* v = c.ctx->vars().Find(name);
    return v != nullptr ? *v : kNil;
  }
  // The index i counts from 1, so i = 1 reads items[0], and it must be at least 1. A missing array
  // or an index past the end gives a marker text, which makes the comparison fail readably instead
  // of reading out of bounds.
  static std::string Item(Copy& c, const char* array, int i) {
    const Value& a = Var(c, array);
    if (!a.is_array() || i > static_cast<int>(a.array()->items.size())) return "<none>";
    const Value& e = a.array()->items[i - 1];
    return e.is_char() ? e.str() : "<not text>";
  }
  // The -1 keeps a missing array apart from an empty one, whose size is 0.
  static int Size(Copy& c, const char* array) {
    const Value& a = Var(c, array);
    return a.is_array() ? static_cast<int>(a.array()->items.size()) : -1;
  }
};

// The standard card's fields and the glossary's dictionaries (species last).
constexpr int kCardFields = 27;
constexpr int kDictionaries = 5;

TEST_F(ConfigTest, SampleInstallation) {
  Copy c;
  Load(c);
  // Journal: the mark column first, then one column per record.
  ASSERT_EQ(Size(c, "JOUR_JOU"), 14);
  // The three arrays run in parallel: one position gives a column's expression, its field and its
  // heading. Record n lands at position n + 1, so 13 records make the 14 entries.
  EXPECT_EQ(Item(c, "JOUR_JOU", 1), "iif(delete(),chr(16),' ')");
  EXPECT_EQ(Item(c, "JOUR_FLD", 1), "delete()");
  EXPECT_EQ(Item(c, "JOUR_NAM", 1), "");
  EXPECT_EQ(Item(c, "JOUR_JOU", 2), "NUMBER");
  EXPECT_EQ(Item(c, "JOUR_NAM", 2), "Инв.№"_cp);
  // A column with its own expression shows that, while JOUR_FLD still names the plain field behind
  // it.
  EXPECT_EQ(Item(c, "JOUR_JOU", 12), "iif(IN_SERVICE,'да ','нет')"_cp);
  EXPECT_EQ(Item(c, "JOUR_FLD", 12), "IN_SERVICE");
  // Sizes and the arrays of the other tables.
  EXPECT_EQ(Var(c, "SIZE_ACCO").num(), kCardFields);
  EXPECT_EQ(Size(c, "ACCO_SCR"), kCardFields);
  EXPECT_TRUE(c.ctx->vars().Find("ACCO_ROW")->array()->items[0].is_num());
  EXPECT_EQ(Var(c, "SIZE_FILTE").num(), 6);
  EXPECT_EQ(Var(c, "SIZE_INDX").num(), 4);
  EXPECT_EQ(Item(c, "INDEX_PRM", 1), " инв. номеру        "_cp);  // as stored
  EXPECT_EQ(Item(c, "INDEX_NTX", 1), "veltnum.ntx");
  EXPECT_EQ(Item(c, "INDEX_KEY", 3), "str(DIVISION)+str(NUMBER)");
  EXPECT_EQ(Var(c, "SIZE_DICT").num(), kDictionaries);
  EXPECT_EQ(Item(c, "DICT_PRM", 1), " План счетов        "_cp);
  EXPECT_EQ(Item(c, "DICT_DBF", 2), "division.dic");
  EXPECT_EQ(Item(c, "DICT_STR", kDictionaries), "species.str");
  // File names, the amount format, the flags.
  EXPECT_EQ(Var(c, "MAINDBF").str(), "velt.dbf");
  EXPECT_EQ(Var(c, "RASHETDIC").str(), "species.dic");
  // Thirteen digits, the point and two decimals add up to the 16 characters of LEN_SUM.
  EXPECT_EQ(Var(c, "PIC_SUM").str(), "9999999999999.99");
  EXPECT_EQ(Var(c, "LEN_SUM").num(), 16);
  EXPECT_TRUE(Var(c, "PRGEXIT").log());
  // Only "config.vlt" stays open, in area 9.
  EXPECT_TRUE(c.ctx->areas().area(9).used());
  EXPECT_FALSE(c.ctx->areas().area(8).used());
}

TEST_F(ConfigTest, AmountFormatComesFromTheDeclaredWidthNotTheValue) {
  WorkAreas areas;
  ASSERT_TRUE(areas
                  .Create((dir / "config.vlt").string(), {{"T_DATE", FieldType::kDate, 8, 0},
                                                          {"REGIM_SORT", FieldType::kNumeric, 2, 0},
                                                          {"FORMAT", FieldType::kNumeric, 15, 2}})
                  .ok());
  // Field indexes count from 0, so 2 is FORMAT. The value put there is short and negative, so a
  // picture built from it would differ from one built from the declared 15,2.
  WithTable("config.vlt", [](WorkArea& a) {
    ASSERT_TRUE(a.AppendBlank().ok());
    ASSERT_TRUE(a.Put(2, Value::Num(-1234.5, 15, 2)).ok());
  });
  {
    Copy c;
    Load(c);
    // Width 15 less two decimals and the point leaves 12 leading digits.
    EXPECT_EQ(Var(c, "PIC_SUM").str(), "999999999999.99");
    EXPECT_EQ(Var(c, "LEN_SUM").num(), 15);
  }
  // Loading also resets the stored number to 0. The inner block has ended the copy by now, so the
  // table is opened alone.
  WithTable("config.vlt", [](WorkArea& a) { EXPECT_EQ(a.Get(2).num(), 0); });
}

TEST_F(ConfigTest, ColumnsTakeTheFieldWhenNoExpressionAndKeepLeadingBlanks) {
  WithTable("journal.vlt", [](WorkArea& a) {
    a.Goto(1);
    ASSERT_TRUE(a.Put(a.FieldIndex("NAME_FIELD"), Value::Char("  Номер  "_cp)).ok());
    ASSERT_TRUE(a.Put(a.FieldIndex("FIELD_NAME"), Value::Char(" NUMBER")).ok());
    a.Goto(2);
    ASSERT_TRUE(a.Delete().ok());  // deleted records are columns too
  });
  Copy c;
  Load(c);
  // Trailing blanks of a heading are cut but leading ones stay, whereas the field name below loses
  // its leading blank too.
  EXPECT_EQ(Item(c, "JOUR_NAM", 2), "  Номер"_cp);
  EXPECT_EQ(Item(c, "JOUR_JOU", 2), "NUMBER");
  EXPECT_EQ(Item(c, "JOUR_FLD", 2), "NUMBER");
  // Record 2, deleted above, still fills position 3.
  EXPECT_EQ(Item(c, "JOUR_FLD", 3), "NAME");
  EXPECT_EQ(Size(c, "JOUR_JOU"), 14);
}

TEST_F(ConfigTest, EmptyTablesGiveOnlyTheMarkColumnAndNoArrays) {
  for (const char* t : {"journal.vlt", "filter.vlt", "diction.vlt"})
    WithTable(t, [](WorkArea& a) { ASSERT_TRUE(a.Zap().ok()); });
  Copy c;
  Load(c);
  // The mark column comes from no record, so it remains when the journal table is empty.
  EXPECT_EQ(Size(c, "JOUR_JOU"), 1);
  EXPECT_EQ(Size(c, "JOUR_NAM"), 1);
  EXPECT_EQ(Var(c, "SIZE_FILTE").num(), 0);
  EXPECT_TRUE(Var(c, "FILTER_FLD").is_nil());
  EXPECT_EQ(Var(c, "SIZE_DICT").num(), 0);
  EXPECT_TRUE(Var(c, "DICT_DBF").is_nil());
}

// Six orders are offered but none is opened: the asset table stays in record
// order, whatever order is stored.
TEST_F(ConfigTest, MoreThanFiveOrdersOpenNoIndex) {
  // The sample offers four orders, so two more make six, one past the limit of five.
  WithTable("index.vlt", [](WorkArea& a) {
    for (const char* name : {"veltx1.ntx", "veltx2.ntx"}) {
      ASSERT_TRUE(a.AppendBlank().ok());
      ASSERT_TRUE(a.Put(a.FieldIndex("INDEX_NTX"), Value::Char(name)).ok());
      ASSERT_TRUE(a.Put(a.FieldIndex("INDEX_KEY"), Value::Char("NAME")).ok());
    }
  });
  SetConfig("REGIM_SORT", Value::Num(2, 2, 0));
  Copy c;
  // The stage copies its findings out for checking after VELT_B returns. Starting at -1 makes a
  // stage that never ran differ from the expected 0.
  int indexes = -1, order = -1;
  uint32_t first = 0;
  // Queued before VELT_B because the stage runs inside it, at the first wait for a key, when the
  // asset table is open in area 1. The returned keys, Esc and Enter, then end the program.
  c.Then([&] {
    WorkArea& a = c.ctx->areas().area(1);
    indexes = a.IndexCount();
    order = a.Order();
    first = a.RecNo();
    return std::vector<int>{27, 13};
  });
  VELT_B(*c.ctx, Value::Char(""));
  EXPECT_EQ(Var(c, "SIZE_INDX").num(), 6);
  EXPECT_EQ(indexes, 0);
  EXPECT_EQ(order, 0);
  EXPECT_EQ(first, 1u);
}

TEST_F(ConfigTest, StoredOrderIsSetAtStart) {
  SetConfig("REGIM_SORT", Value::Num(2, 2, 0));  // by name
  Copy c;
  // The checks sit inside the stage, while the indexes are open. They use EXPECT because ASSERT
  // returns without a value, which a lambda returning keys cannot do.
  c.Then([&] {
    WorkArea& a = c.ctx->areas().area(1);
    EXPECT_EQ(a.IndexCount(), 4);
    EXPECT_EQ(a.Order(), 2);
    // Index files count from 1. The substr drops the directory; with no slash, rfind gives npos,
    // and npos + 1 wraps to 0, which keeps the whole name.
    EXPECT_EQ(a.IndexFile(1).substr(a.IndexFile(1).rfind('/') + 1), "veltnum.ntx");
    return std::vector<int>{27, 13};
  });
  VELT_B(*c.ctx, Value::Char(""));
}

}  // namespace
}  // namespace velt
