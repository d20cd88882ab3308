// What a row leaves out: the months in service from the date put into
// service (to the period's month), the residual and the year's opening
// residual DEBET − KREDIT, the tax cost DEBET, in service (so that it is
// charged); every other number 0, never blank. A value the row gives wins,
// 0 and "нет" included.
#include "import_fixture.h"

namespace velt::month_test {
namespace {

using tools::ImportResult;
using tools::ImportStatus;

TEST_F(ImportTest, ValuesARowLeavesOutAreDerivedAndNumbersAreNeverBlank) {
  // The register with the fields of the two books, as a newer installation has it.
  const std::string table = Open("velt.dbf");
  std::vector<FieldDesc> fields;
  WithTable(table, [&](WorkArea& a) { fields = a.Fields(); });
  auto add = [&](const char* f, int width, int decimals) {
    for (const FieldDesc& d : fields)
      if (d.name == f) return;  // the standard structure has it already
    fields.push_back({f, FieldType::kNumeric, width, decimals});
  };
  for (const char* f : {"YEARSALDO", "TAXCOST", "LIQVALUE"}) add(f, 14, 2);
  add("LIFE", 4, 0);
  stdfs::remove(table);
  stdfs::remove(Open("velt.dbt"));
  {
    WorkAreas areas;
    ASSERT_TRUE(areas.Create(table, fields).ok());
  }
  const ImportResult r = Import(Write(
      "NUMBER;DATE_IN;DEBET;KREDIT;MONTHS;YEARSALDO;TAXCOST;IN_SERVICE\n"
      "20001;" + DayOfMonth(15, -1) + ";1200;200;;;;\n"   // put into service last month
      "20002;" + DayOfMonth(1, 0) + ";1000;0;;;;\n"       // this month
      "20003;10.01.2025;500;100;7;450;480;нет\n"            // everything given
      "20004;;300;;;;;\n"                                // no date
      "20005;" + DayOfMonth(1, 1) + ";100;0;;;;\n"        // a date after the month
      "20006;15.06.2020;100;0;0;;;\n"));                 // a given 0
  ASSERT_EQ(r.status, ImportStatus::kImported) << Why(r);
  auto reg = Register(table);
  const struct {
    double number;
    const char *months, *saldo, *yearsaldo, *taxcost, *in_service;
  } want[] = {
      {20001, "   1", "       1000.00", "       1000.00", "       1200.00", "T"},
      {20002, "   0", "       1000.00", "       1000.00", "       1000.00", "T"},
      {20003, "   7", "        400.00", "        450.00", "        480.00", "F"},
      {20004, "   0", "        300.00", "        300.00", "        300.00", "T"},
      {20005, "   0", "        100.00", "        100.00", "        100.00", "T"},
      {20006, "   0", "        100.00", "        100.00", "        100.00", "T"},
  };
  for (const auto& w : want) {
    SCOPED_TRACE(w.number);
    Record& rec = reg[w.number];
    EXPECT_EQ(rec["MONTHS"], w.months);
    EXPECT_EQ(rec["SALDO"], w.saldo);
    EXPECT_EQ(rec["YEARSALDO"], w.yearsaldo);
    EXPECT_EQ(rec["TAXCOST"], w.taxcost);
    EXPECT_EQ(rec["IN_SERVICE"], w.in_service);
  }
  // The bytes: a number the file does not name is stored as 0, not blanks.
  WithTable(table, [&](WorkArea& a) {
    for (a.GoTop(); !a.Eof(); a.Skip(1))
      for (const char* name : {"ASUMMA", "LIQVALUE", "LIFE", "DIVISION", "SPECIES", "YEAR_MADE", "NORMA"}) {
        const FieldDesc& f = a.Field(a.FieldIndex(name));
        EXPECT_EQ(a.GetRaw(a.FieldIndex(name)), FormatNumber(0, f.width, f.decimals)) << name << " of record " << a.RecNo();
      }
  });
  EXPECT_EQ(reg[20004]["KREDIT"], "          0.00");
}

// The program charges an imported asset of last month in this month's
// calculation, as it would one typed on the card.
TEST_F(ImportTest, AnImportedAssetOfLastMonthIsChargedByF4) {
  WithTable(Open("velt.dbf"), [](WorkArea& a) {
    for (a.GoTop(); !a.Eof(); a.Skip(1)) ASSERT_TRUE(a.Delete().ok());
    ASSERT_TRUE(a.Pack().ok());
  });
  const ImportResult r = Import(Write("NUMBER;SPECIES;NORMA;DEBET;DATE_IN\n20001;4;12;120000;" + DayOfMonth(15, -1) + "\n"));
  ASSERT_EQ(r.status, ImportStatus::kImported) << Why(r);
  Copy c;
  c.ThenKeys({key::kF4});
  c.Then([&] {
    EXPECT_TRUE(ScreenHas(c, "Сделать pачет?"_cp));
    return Keys{key::kEnter};
  });
  c.Then([&] {
    EXPECT_TRUE(ScreenHas(c, "Расчет выполнен: 1 карточек, 1 проводок"_cp));
    return Keys{key::kSpace};
  });
  c.Then([&] { return kLeave; });
  Run(c);
  const Table postings = ReadWhole(Open("oborot.dbf"));
  ASSERT_EQ(postings.rows.size(), 1u);
  EXPECT_EQ(postings.Num(0, "NUMBER"), 20001);
  EXPECT_NEAR(postings.Num(0, "SUMMA"), 1200, 0.001);  // 120 000.00 x 12% / 12
}

}  // namespace
}  // namespace velt::month_test
