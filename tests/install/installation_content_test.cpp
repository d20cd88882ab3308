// What the standard installation holds: every table opens with the engine,
// texts come back as CP866, and the tables agree with each other where the
// program relies on it (field names, key widths, the card's room, the width
// of the stored selection).
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "tests/install/installation_test.h"

namespace velt::install_test {
namespace {

using Content = InstallationTest;

// Row counts are checked as ranges, so sample records may be added or dropped within limits
// without touching the test. Any new table needs its own line here to be opened at all by this
// test.
TEST_F(Content, EveryTableOpensWithItsRecords) {
  struct Expect {
    const char* file;
    // Both bounds are inclusive. An equal pair such as 4, 4 demands that exact count, and 0, 0
    // states that the turnover table is delivered empty, since min then passes trivially and max
    // does the checking.
    std::size_t min, max;
  };
  const Expect files[] = {
      {"config.vlt", 1, 1},
      {"journal.vlt", 5, 20},
      {"account.vlt", 8, 30},
      {"filter.vlt", 4, 10},
      {"index.vlt", 4, 5},
      {"diction.vlt", 3, 5},
      {"velt.str", 10, 30},
      {"oborot.str", 4, 4},
      {"balans.str", 2, 5},
      {"division.str", 4, 6},
      {"species.str", 4, 6},
      {"2026.12/come.vlt", 2, 40},
      {"2026.12/velt.dbf", 28, 35},
      {"2026.12/oborot.dbf", 0, 0},
      {"2026.12/balans.dic", 11, 40},
      {"2026.12/division.dic", 4, 20},
      {"2026.12/species.dic", 5, 20},
      {"2026.12/method.dic", 5, 5},
      {"2026.12/taxgroup.dic", 10, 10},
  };
  for (const Expect& e : files) {
    TableData t = Work(e.file);
    EXPECT_GE(t.rows.size(), e.min) << e.file;
    EXPECT_LE(t.rows.size(), e.max) << e.file;
  }
  // Nothing the program must build itself, and no scratch files.
  for (const auto& entry : stdfs::recursive_directory_iterator(Work()))
    EXPECT_NE(entry.path().extension(), ".ntx") << entry.path();
}

// The date must be the first day of the month whose directory, 2026.12, the other tests read.
// Moving the installation to another month means changing the date, the directory and the paths in
// these tests together.
TEST_F(Content, ConfigurationRecord) {
  TableData c = Work("config.vlt");
  EXPECT_EQ(c.At(0, "T_DATE").date(), Date::FromYmd(2026, 12, 1));
  EXPECT_EQ(c.Num(0, "DEBET"), 1);
  EXPECT_EQ(c.Num(0, "KREDIT"), 2);
  EXPECT_EQ(c.Num(0, "LEN_LPT1"), 79);
  EXPECT_EQ(c.Num(0, "REGIM_SORT"), 0);
  // Only the type matters here; either logical value passes.
  EXPECT_TRUE(c.At(0, "IS_LIST").is_bool());
  EXPECT_EQ(c.Text(0, "L_FILTER"), "");
  EXPECT_EQ(c.Text(0, "N_FILTER"), "");
  // FORMAT is examined through its field description, not its value. Of the 16 places, the point
  // and 2 decimals take 3, which leaves 13 for the digits before the point and a minus sign.
  const FieldDesc& f = c.Field("FORMAT");
  EXPECT_EQ(f.type, FieldType::kNumeric);
  EXPECT_EQ(f.width, 16);  // totals of a large register: up to 10^13
  EXPECT_EQ(f.decimals, 2);
  EXPECT_TRUE(stdfs::is_directory(Period()));
}

// The chart is tested in three ways: the required accounts by number, the undecoded bytes of the
// first record, and the uniqueness of the account numbers.
TEST_F(Content, ChartOfAccountsInCp866) {
  TableData b = Period("balans.dic");
  struct Account {
    double number;
    const char* name;  // empty: any name
  };
  // An empty name leaves the wording free, but the account must still exist and carry some text in
  // D2.
  const Account required[] = {{1, "Основные средства"},
                              {2, "Износ основных средств"},
                              {8, "Капитальные вложения"},
                              {20, "Основное производство"},
                              {23, ""},
                              {25, ""},
                              {26, ""},
                              {44, ""},
                              {47, ""},
                              {83, ""},
                              {88, ""}};
  for (const Account& a : required) {
    // Find gives a negative row when nothing matches. The assertion has to come before the casts
    // below, because a negative int cast to size_t becomes a huge index.
    int r = b.Find("D1", a.number);
    ASSERT_GE(r, 0) << "account " << a.number;
    if (*a.name) {
      EXPECT_EQ(b.Text(static_cast<std::size_t>(r), "D2"), Cp(a.name));
    }
    EXPECT_FALSE(b.Text(static_cast<std::size_t>(r), "D2").empty());
  }
  // The raw bytes on disk are CP866 ("О" is 0x8E).
  WorkAreas areas;
  // The table is opened a second time through a work area because GetRaw shows the field as
  // stored, padding included, which is why the text is cut with substr before it is compared.
  WorkArea& a = areas.area(1);
  ASSERT_TRUE(a.Use(Period() + "/balans.dic").ok());
  a.GoTop();
  // The first record must be account 1, so the order of the rows matters here. In CP866 the name
  // takes 17 bytes, one for each character; in UTF-8 its 16 Cyrillic letters alone would take 32.
  EXPECT_EQ(a.GetRaw(a.FieldIndex("D2")).substr(0, 17), "Основные средства"_cp);
  // Where char is signed, 0x8E reads as -114 and would not equal 142, hence the cast.
  EXPECT_EQ(static_cast<unsigned char>(a.GetRaw(a.FieldIndex("D2"))[0]), 0x8E);
  // insert() reports false in .second for a number already in the set, which is how a repeated
  // account is caught.
  std::set<double> seen;
  for (std::size_t r = 0; r < b.rows.size(); ++r)
    EXPECT_TRUE(seen.insert(b.Num(r, "D1")).second)
        << "account listed twice counts twice in the totals";
}

// Known assets are compared value by value, so that a change of encoding, date, decimals, logical
// or memo handling shows up as a concrete difference. Editing these sample assets means editing
// the figures here too.
TEST_F(Content, SampleAssetValuesRoundTrip) {
  TableData v = Period("velt.dbf");
  int r = v.Find("NUMBER", 1001);
  ASSERT_GE(r, 0);
  std::size_t i = static_cast<std::size_t>(r);
  EXPECT_EQ(v.Text(i, "NAME"), Cp("Здание механического цеха"));
  EXPECT_EQ(v.At(i, "DATE_IN").date(), Date::FromYmd(1986, 5, 12));
  EXPECT_DOUBLE_EQ(v.Num(i, "NORMA"), 1.2);
  // The value carries the decimals of its field: 1.2 is held as a number with two decimals.
  EXPECT_EQ(v.At(i, "NORMA").decimals(), 2);
  EXPECT_DOUBLE_EQ(v.Num(i, "DEBET"), 18450000.00);
  EXPECT_DOUBLE_EQ(v.Num(i, "KREDIT"), 8966700.00);
  EXPECT_TRUE(v.At(i, "IN_SERVICE").log());
  EXPECT_TRUE(v.At(i, "NOTES").is_memo());
  EXPECT_EQ(v.At(i, "NOTES").str(),
            Cp("Кирпичное, 2 этажа, 4860 кв.м.\r\nКапитальный ремонт кровли в 2019 г."));
  EXPECT_EQ(v.Text(static_cast<std::size_t>(v.Find("NUMBER", 2001)), "NAME"),
            Cp("Подъездной ж/д путь 1,2 км"));
  EXPECT_DOUBLE_EQ(v.Num(static_cast<std::size_t>(v.Find("NUMBER", 2002)), "KREDIT"), 915205.68);
  int mothballed = v.Find("NUMBER", 4009);
  ASSERT_GE(mothballed, 0);
  EXPECT_FALSE(v.At(static_cast<std::size_t>(mothballed), "IN_SERVICE").log());
  // An asset without notes gives an empty string from its memo field.
  EXPECT_EQ(v.At(static_cast<std::size_t>(v.Find("NUMBER", 1002)), "NOTES").str(), "");
}

// Rules that hold for the whole sample register: unique numbers, codes found in both dictionaries,
// and credit between zero and debit. Keep to them when adding an asset.
TEST_F(Content, SampleAssetsAreABalancedRegister) {
  TableData v = Period("velt.dbf"), div = Period("division.dic"), setup = Period("species.dic");
  std::set<double> numbers;
  const Date period_start = Date::FromYmd(2026, 12, 1);
  for (std::size_t r = 0; r < v.rows.size(); ++r) {
    SCOPED_TRACE("asset " + std::to_string(static_cast<int>(v.Num(r, "NUMBER"))));
    EXPECT_TRUE(numbers.insert(v.Num(r, "NUMBER")).second);
    EXPECT_GE(div.Find("D1", v.Num(r, "DIVISION")), 0);
    EXPECT_GE(setup.Find("D1", v.Num(r, "SPECIES")), 0);
    const double debet = v.Num(r, "DEBET"), kredit = v.Num(r, "KREDIT");
    EXPECT_GT(debet, 0);
    EXPECT_GE(kredit, 0);
    EXPECT_LE(kredit, debet);
    // For asset 1001 this is 18450000.00 - 8966700.00 = 9483300.00. The tolerance is well under
    // one kopeck, so it absorbs only floating-point error. Credit may equal debit, which leaves a
    // balance of zero.
    EXPECT_NEAR(v.Num(r, "SALDO"), debet - kredit, 0.001);
    // The comparison is strict: an asset dated 1 December 2026 itself would fail.
    EXPECT_LT(v.At(r, "DATE_IN").date(), period_start);
    EXPECT_GT(v.Num(r, "NORMA"), 0);
    EXPECT_FALSE(v.Text(r, "NAME").empty());
  }
}

TEST_F(Content, DictionariesGiveTheDepreciationAccounts) {
  TableData b = Period("balans.dic");
  const std::set<double> cost_accounts{20, 23, 25, 26, 44};
  for (const char* dict : {"division.dic", "species.dic"}) {
    TableData d = Period(dict);
    for (std::size_t r = 0; r < d.rows.size(); ++r) {
      SCOPED_TRACE(std::string(dict) + " code " + std::to_string(static_cast<int>(d.Num(r, "D1"))));
      // Looking up a double in a set needs exact equality, which works because these accounts are
      // whole numbers; 20.01 would not match 20.
      EXPECT_TRUE(cost_accounts.count(d.Num(r, "DEBET")));
      // Account 2 is the one the chart names as the wear of fixed assets.
      EXPECT_EQ(d.Num(r, "KREDIT"), 2);
      EXPECT_GE(b.Find("D1", d.Num(r, "DEBET")), 0);
      EXPECT_FALSE(d.Text(r, "D2").empty());
    }
  }
}

// str() formats a number in its field's width, so every part of a turnover
// key must have one width and one count of decimals wherever it comes from.
TEST_F(Content, KeyPartsShareTheirWidths) {
  TableData oborot = Period("oborot.dbf"), velt = Period("velt.dbf"), cfg = Work("config.vlt"),
            come = Period("come.vlt"), bal = Period("balans.dic"), div = Period("division.dic"),
            setup = Period("species.dic");
  // Equal values are not enough for a key: account 2 as text is "  2.00" at width 6 with 2
  // decimals but " 2.00" at width 5, so keys joined from such parts would not match.
  auto same = [](const FieldDesc& a, const FieldDesc& b, const std::string& what) {
    EXPECT_EQ(a.type, FieldType::kNumeric) << what;
    EXPECT_EQ(a.width, b.width) << what;
    EXPECT_EQ(a.decimals, b.decimals) << what;
  };
  same(velt.Field("NUMBER"), oborot.Field("NUMBER"), "asset number");
  // One field serves as the reference for the account columns, so two fields that both agree with
  // it also agree with each other.
  const FieldDesc& account = oborot.Field("DEBET");
  same(oborot.Field("KREDIT"), account, "oborot KREDIT");
  same(cfg.Field("DEBET"), account, "config DEBET");
  same(cfg.Field("KREDIT"), account, "config KREDIT");
  same(come.Field("DEBET"), account, "come DEBET");
  same(come.Field("KREDIT"), account, "come KREDIT");
  same(bal.Field("D1"), account, "balans D1");
  for (const TableData* d : {&div, &setup}) {
    same(d->Field("DEBET"), account, "dictionary DEBET");
    same(d->Field("KREDIT"), account, "dictionary KREDIT");
  }
  same(div.Field("D1"), velt.Field("DIVISION"), "division code");
  same(setup.Field("D1"), velt.Field("SPECIES"), "species code");
  // Amounts of one asset or posting round to the decimals of the amount
  // format and fit it; the format is wider, for the totals.
  auto fits = [&](const FieldDesc& a, const std::string& what) {
    // The width test is strict: with a format 16 wide, an amount field may have at most 15 places,
    // so that a sum of amounts has room to grow.
    const FieldDesc& f = cfg.Field("FORMAT");
    EXPECT_EQ(a.type, FieldType::kNumeric) << what;
    EXPECT_LT(a.width, f.width) << what;
    EXPECT_EQ(a.decimals, f.decimals) << what;
  };
  for (const char* amount : {"DEBET", "KREDIT", "SALDO", "ASUMMA"}) fits(velt.Field(amount), amount);
  fits(oborot.Field("SUMMA"), "posting amount");
}

// A structure file is read in two ways: ReadStructure turns its records into field descriptions,
// and Work opens it as an ordinary table to look at the headings. Field order counts, because the
// descriptions are compared position by position.
TEST_F(Content, StructureFilesDescribeTheTables) {
  struct Pair {
    const char* str;
    const char* table;
    bool headings;
  };
  const Pair pairs[] = {{"velt.str", "2026.12/velt.dbf", false},
                        {"oborot.str", "2026.12/oborot.dbf", false},
                        {"balans.str", "2026.12/balans.dic", true},
                        {"division.str", "2026.12/division.dic", true},
                        {"species.str", "2026.12/species.dic", true}};
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.str);
    WorkAreas areas;
    std::vector<FieldDesc> fields;
    ASSERT_TRUE(areas.ReadStructure(Work() + "/" + p.str, &fields).ok());
    TableData table = Work(p.table);
    // The loop below indexes both lists with the same i, so unequal lengths must stop the test
    // first.
    ASSERT_EQ(fields.size(), table.fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
      EXPECT_EQ(fields[i].name, table.fields[i].name);
      EXPECT_EQ(fields[i].type, table.fields[i].type);
      EXPECT_EQ(fields[i].width, table.fields[i].width);
      EXPECT_EQ(fields[i].decimals, table.fields[i].decimals);
    }
    TableData str = Work(p.str);
    // The equality works both ways: a structure marked true must have the headings column, and one
    // marked false must not.
    EXPECT_EQ(str.Has("NAME_FIELD"), p.headings);
    if (p.headings) {
      for (std::size_t r = 0; r < str.rows.size(); ++r)
        EXPECT_FALSE(str.Text(r, "NAME_FIELD").empty());
    }
  }
  TableData diction = Work("diction.vlt");
  for (std::size_t r = 0; r < diction.rows.size(); ++r) {
    // Structures lie in the working directory, while the dictionaries they describe lie in the
    // period directory.
    EXPECT_TRUE(stdfs::exists(Work() + "/" + diction.Text(r, "DICT_STR")));
    EXPECT_TRUE(stdfs::exists(Period() + "/" + diction.Text(r, "DICT_DBF")));
    // Measured on the value itself, because Text() drops the padding blanks and would give the
    // length of the visible words.
    EXPECT_EQ(diction.At(r, "DICT_PRM").str().size(), 20u) << "the glossary box is 20 wide";
  }
}

TEST_F(Content, ConfigurationNamesExistingFields) {
  TableData velt = Period("velt.dbf");
  for (const char* table : {"journal.vlt", "account.vlt", "filter.vlt"}) {
    TableData t = Work(table);
    for (std::size_t r = 0; r < t.rows.size(); ++r)
      EXPECT_TRUE(velt.Has(t.Text(r, "FIELD_NAME"))) << table << " " << t.Text(r, "FIELD_NAME");
  }
  // Rows come in two kinds. An empty NAME marks a posting, whose accounts stay zero here; a filled
  // NAME gives the asset field that the formula in SUMMA is meant for.
  TableData come = Period("come.vlt");
  int postings = 0;
  for (std::size_t r = 0; r < come.rows.size(); ++r) {
    std::string name = come.Text(r, "NAME");
    if (name.empty()) {
      ++postings;
      EXPECT_EQ(come.Num(r, "DEBET"), 0) << "posting accounts come from the calculation dictionary";
      EXPECT_EQ(come.Num(r, "KREDIT"), 0);
    } else {
      // "=FIELD": a field the month's calculation sets.
      if (name[0] == '=') name.erase(0, 1);
      // A name written as "=SALDO" is looked up as SALDO. The assertion comes before Field(),
      // which needs an existing name.
      ASSERT_TRUE(velt.Has(name)) << name;
      EXPECT_EQ(velt.Field(name).type, FieldType::kNumeric) << name;
    }
    EXPECT_FALSE(come.Text(r, "SUMMA").empty());
  }
  EXPECT_GE(postings, 1);

  TableData index = Work("index.vlt"), diction = Work("diction.vlt");
  // The set starts with the names already taken by the turnover table and the dictionaries, so an
  // index.vlt entry that reuses one fails just as a repeat within index.vlt does.
  std::set<std::string> files{"oborot.ntx"};
  for (std::size_t r = 0; r < diction.rows.size(); ++r) files.insert(diction.Text(r, "DICT_NTX"));
  int by_number = 0;
  for (std::size_t r = 0; r < index.rows.size(); ++r) {
    if (index.Text(r, "INDEX_KEY") == "NUMBER") ++by_number;
    EXPECT_TRUE(files.insert(index.Text(r, "INDEX_NTX")).second)
        << "index file names must not clash";
    // The literal lends only its length, blanks included. It is converted first because the
    // Cyrillic letters take two bytes each in UTF-8 but one in CP866.
    EXPECT_EQ(index.At(r, "INDEX_PRM").str().size(), std::string(" поступлению        "_cp).size());
  }
  EXPECT_EQ(by_number, 1) << "the journal search on the number column uses this order";

  // Dictionaries of the card and the selection are the listed ones.
  std::set<std::string> dicts;
  for (std::size_t r = 0; r < diction.rows.size(); ++r) dicts.insert(diction.Text(r, "DICT_DBF"));
  for (const char* table : {"account.vlt", "filter.vlt"}) {
    TableData t = Work(table);
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
      if (!t.Text(r, "DICT_DBF").empty()) {
        EXPECT_TRUE(dicts.count(t.Text(r, "DICT_DBF"))) << t.Text(r, "DICT_DBF");
      }
    }
  }
}

// Display width of a card or criterion value: a dictionary text (its
// FIELD_SCR is a field of the dictionary) or the field itself.
int ValueWidth(const TableData& cfg, std::size_t r, const TableData& velt,
               const std::string& work) {
  const std::string dict = cfg.Text(r, "DICT_DBF");
  if (!dict.empty()) {
    TableData d = ReadTable(work + "/2026.12/" + dict);
    std::string scr = cfg.Text(r, "FIELD_SCR");
    // ADD_FAILURE with a return is used because the ASSERT macros work only in functions returning
    // void. The zero keeps the caller going after the failure is recorded.
    if (!d.Has(scr)) {
      ADD_FAILURE() << "FIELD_SCR " << scr << " is not a field of " << dict;
      return 0;
    }
    return d.Field(scr).width;
  }
  const FieldDesc& f = velt.Field(cfg.Text(r, "FIELD_NAME"));
  // A date is counted as it is displayed, 8 characters as in 12.05.86; other types use the width
  // of the field.
  return f.type == FieldType::kDate ? 8 : f.width;
}

TEST_F(Content, CardFitsLeftOfThePostingWindow) {
  // 80x25: the card's frame is row 0/24 and column 0; the posting window's
  // frame starts at column X_MAX-34 = 45.
  TableData acc = Work("account.vlt"), velt = Period("velt.dbf");
  std::set<std::pair<int, int>> places;
  for (std::size_t r = 0; r < acc.rows.size(); ++r) {
    SCOPED_TRACE(acc.Text(r, "FIELD_NAME"));
    const int row = static_cast<int>(acc.Num(r, "CUR_ROW")),
              col = static_cast<int>(acc.Num(r, "CUR_COL"));
    EXPECT_GE(row, 1);
    EXPECT_LE(row, 22);  // above the legend of a window of 24 rows
    EXPECT_GE(col, 1);
    // A dictionary's text is cut where the window begins; its first
    // character must still lie left of it.
    const bool dictionary = !acc.Text(r, "DICT_DBF").empty();
    // This is the first column after the value, so 45 itself is still allowed. With a label of 15
    // characters at column 2 and a number 14 wide, it is 2 + 15 + 1 + 14 = 32; for a dictionary
    // value it would be 2 + 15 + 1 + 1 = 19.
    const int end = col + static_cast<int>(acc.Text(r, "NAME_FIELD").size()) + 1 +
                    (dictionary ? 1 : ValueWidth(acc, r, velt, Work()));
    EXPECT_LE(end, 45);
    EXPECT_TRUE(places.insert({row, col}).second);
  }
}

// Adds up the longest condition and the longest description that arise with all criteria set at
// once, then requires the two configuration fields to hold them. A new criterion in filter.vlt may
// therefore call for wider L_FILTER and N_FILTER.
TEST_F(Content, SelectionCriteriaAndTheirStoredWidths) {
  TableData flt = Work("filter.vlt"), velt = Period("velt.dbf"), cfg = Work("config.vlt");
  std::set<std::string> kinds;
  std::size_t condition = 0, description = 0;
  for (std::size_t r = 0; r < flt.rows.size(); ++r) {
    const std::string f = flt.Text(r, "FIELD_NAME"), label = flt.Text(r, "NAME_FIELD"),
                      iif = flt.Text(r, "IIF_STR");
    SCOPED_TRACE(f);
    const FieldDesc& field = velt.Field(f);
    const std::size_t w = static_cast<std::size_t>(ValueWidth(flt, r, velt, Work()));
    std::size_t term = 0, shown = 0;
    if (field.type == FieldType::kLogical) {
      kinds.insert("logical");
      // rfind with position 0 tests for a prefix. The field name must follow "iif(" directly, at
      // offset 4, because the yes and no texts are obtained by replacing it at that place.
      ASSERT_EQ(iif.rfind("iif(" + f + ",", 0), 0u) << iif;
      // The negated form is the longer one: "(.not." and ")" add 7 characters, so IN_SERVICE gives
      // 17.
      term = f.size() + 7;  // (.not.F)
      // Shown: the longer of the two quoted texts of the iif(), in quotes.
      for (std::size_t a = iif.find('\''); a != std::string::npos; a = iif.find('\'', a + 1)) {
        // Quotes are taken in pairs: a opens a text and b closes it, and the search resumes after
        // b. For iif(F,'yes','no') the lengths with quotes are 5 and 4, so shown becomes 5.
        std::size_t b = iif.find('\'', a + 1);
        if (b == std::string::npos) break;
        shown = std::max(shown, b - a - 1 + 2);
        a = b;
      }
      EXPECT_GT(shown, 2u);
    } else {
      EXPECT_EQ(iif, "");
      if (!flt.Text(r, "DICT_DBF").empty())
        kinds.insert("dictionary");
      else
        kinds.insert(field.type == FieldType::kDate ? "date" : "plain");
      // Character terms add 3 for the equals sign and two quotes: NAME with a field 30 wide takes
      // 4 + 3 + 30 = 37. Numeric terms add only the equals sign.
      if (field.type == FieldType::kDate)
        term = f.size() + 1 + 10 + 10;  // F=ctod('dd.mm.yyyy')
      else if (field.type == FieldType::kChar)
        term = f.size() + 3 + static_cast<std::size_t>(field.width);
      else
        term = f.size() + 1 + static_cast<std::size_t>(field.width);
      // The condition holds the code but the description shows the dictionary text, so a
      // dictionary criterion uses w here and the width of its own field in the term above.
      shown = (flt.Text(r, "DICT_DBF").empty() ? static_cast<std::size_t>(field.width) : w) + 2;
      if (field.type == FieldType::kDate) shown = 10;
    }
    // The 5 is the length of ".and.", added only between terms: 17 and 37 give 17 + 5 + 37 = 59.
    // The description works the same way with a separator of 2.
    condition += (condition ? 5 : 0) + term;
    description += (description ? 2 : 0) + label.size() + 1 + shown;
    // The dialog window is X_SRM-20..X_SRM+20: label at X1+2, value after
    // it (a logical criterion's text is checked where it is evaluated).
    if (field.type != FieldType::kLogical) {
      // From X1+2 up to the column before the right edge at X1+40 there are 38 columns; one
      // separates label and value, which leaves 37.
      EXPECT_LE(label.size() + w, 37u);
    }
  }
  // All four kinds must occur in filter.vlt, otherwise some of the length rules above would go
  // unused without notice.
  EXPECT_EQ(kinds, (std::set<std::string>{"dictionary", "logical", "date", "plain"}));
  EXPECT_GE(static_cast<std::size_t>(cfg.Field("L_FILTER").width), condition);
  EXPECT_GE(static_cast<std::size_t>(cfg.Field("N_FILTER").width), description);
}

}  // namespace
}  // namespace velt::install_test
