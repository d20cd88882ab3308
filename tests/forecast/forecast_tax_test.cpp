// The forecast's tax book: where the asset table keeps TAXSUMMA and
// TAXKREDIT, each asset line carries the month's tax charge (what the
// carry-over added to TAXKREDIT) and the tax depreciation to date, in the
// columns TAXCHARGE and TAXACCUM after CHARGE; without them the lines have
// neither column.
#include <fstream>
#include <sstream>

#include "month_fixture.h"
#include "runtime/table/work_areas.h"
#include "tools/forecast/forecaster.h"

namespace velt::month_test {
namespace {

class ForecastTaxTest : public MonthTest {
 protected:
  tools::ForecastResult Run(int months) {
    tools::ForecastOptions o;
    o.work_dir = dir.string();
    o.months = months;
    o.marked = true;
    tools::ForecastResult r = tools::Forecast(o);
    stdfs::current_path(dir);
    return r;
  }
  // The asset table again with the two tax fields, when it lacks them; true
  // when they were added here (the installation's own calculation does not
  // write TAXSUMMA then).
  bool AddTaxFields() {
    const std::string path = Month("2026.12/velt.dbf");
    std::vector<FieldDesc> fields;
    bool had = false;
    WithTable(path, [&](WorkArea& a) {
      fields = a.Fields();
      had = a.FieldIndex("TAXSUMMA") >= 0 && a.FieldIndex("TAXKREDIT") >= 0;
    });
    if (had) return false;
    for (const char* name : {"TAXSUMMA", "TAXKREDIT"}) fields.push_back(FieldDesc{name, FieldType::kNumeric, 14, 2});
    stdfs::remove(path);
    stdfs::remove(Month("2026.12/velt.dbt"));
    for (const auto& e : stdfs::directory_iterator(Month("2026.12")))
      if (e.path().extension() == ".ntx" || e.path().extension() == ".NTX") stdfs::remove(e.path());
    WorkAreas areas;
    EXPECT_TRUE(areas.Create(path, fields).ok());
    return true;
  }
  // An installation from before the tax book: the asset table (empty) without
  // the tax fields, and no computation row that names one.
  void DropTaxFields() {
    const std::string path = Month("2026.12/velt.dbf");
    std::vector<FieldDesc> fields;
    WithTable(path, [&](WorkArea& a) {
      for (const FieldDesc& f : a.Fields())
        if (f.name.rfind("TAX", 0) != 0) fields.push_back(f);
    });
    stdfs::remove(path);
    stdfs::remove(Month("2026.12/velt.dbt"));
    for (const auto& e : stdfs::directory_iterator(Month("2026.12")))
      if (e.path().extension() == ".ntx" || e.path().extension() == ".NTX") stdfs::remove(e.path());
    WorkAreas areas;
    ASSERT_TRUE(areas.Create(path, fields).ok());
    WithTable(Month("2026.12/come.vlt"), [&](WorkArea& a) {
      for (a.GoTop(); !a.Eof(); a.Skip(1)) {
        const std::string row = a.Get(a.FieldIndex("NAME")).str() + a.Get(a.FieldIndex("SUMMA")).str();
        if (row.find("TAX") != std::string::npos || row.find("tax") != std::string::npos)
          ASSERT_TRUE(a.Delete().ok());
      }
      ASSERT_TRUE(a.Pack().ok());
    });
    Append(path, {{{"NUMBER", Value::Int(9901)}, {"NAME", Value::Char("Old")}, {"DIVISION", Value::Int(1)},
                   {"SPECIES", Value::Int(1)}, {"NORMA", Value::Num(12, 2)}, {"DEBET", Value::Num(1000, 2)},
                   {"MONTHS", Value::Int(3)}, {"IN_SERVICE", Value::Bool(true)}}});
    WithTable(path, [](WorkArea& a) {  // marked: the forecast takes the marked assets
      a.GoTop();
      ASSERT_TRUE(a.Delete().ok());
    });
  }
};

TEST_F(ForecastTaxTest, TaxChargeAndAccumulatedFollowTheCharge) {
  const bool added = AddTaxFields();
  // The carry-over adds the month's tax charge to the tax depreciation to
  // date, unless the installation already does.
  bool carried = false;
  WithTable(Month("2026.12/come.vlt"), [&](WorkArea& a) {
    for (a.GoTop(); !a.Eof(); a.Skip(1))
      if (a.Get(a.FieldIndex("NAME")).str().rfind("TAXKREDIT", 0) == 0) carried = true;
  });
  if (!carried)
    Append(Month("2026.12/come.vlt"), {{{"NAME", Value::Char("TAXKREDIT")}, {"DEBET", Value::Num(0, 2)},
                                        {"KREDIT", Value::Num(0, 2)}, {"SUMMA", Value::Char("TAXKREDIT+TAXSUMMA")}}});
  Append(Month("2026.12/velt.dbf"),
         {{{"NUMBER", Value::Int(9902)}, {"NAME", Value::Char("Tax")}, {"DIVISION", Value::Int(1)},
           {"SPECIES", Value::Int(1)}, {"NORMA", Value::Num(12, 2)}, {"DEBET", Value::Num(1000, 2)},
           {"KREDIT", Value::Num(100, 2)}, {"SALDO", Value::Num(900, 2)}, {"MONTHS", Value::Int(20)},
           {"TAXSUMMA", Value::Num(7.5, 2)}, {"TAXKREDIT", Value::Num(200, 2)}}});
  WithTable(Month("2026.12/velt.dbf"), [](WorkArea& a) {
    a.GoBottom();
    ASSERT_TRUE(a.Delete().ok());  // the journal's mark
  });

  tools::ForecastResult r = Run(3);
  ASSERT_TRUE(r.ok) << r.failure;
  EXPECT_TRUE(r.tax);
  ASSERT_EQ(r.assets.size(), 3u);
  double before = 200;
  for (const tools::AssetMonth& a : r.assets) {
    SCOPED_TRACE(a.period);
    EXPECT_NEAR(a.tax_charge, a.tax_accumulated - before, 0.001);
    if (added && !carried) {
      EXPECT_NEAR(a.tax_charge, 7.5, 0.001);
    }
    before = a.tax_accumulated;
  }
  if (added && !carried) {
    EXPECT_NEAR(r.assets.back().tax_accumulated, 222.5, 0.001);
  }

  const std::string csv = tools::ForecastCsv(r);
  EXPECT_EQ(csv.rfind("PERIOD,NUMBER,NAME,CHARGE,TAXCHARGE,TAXACCUM,ACCUMULATED,RESIDUAL\n", 0), 0u) << csv;
  std::ostringstream first;
  first << "2026.12,9902,\"Tax\",10.00," << (added && !carried ? "7.50,207.50," : "");
  if (added && !carried) {
    EXPECT_NE(csv.find(first.str()), std::string::npos) << csv;
  }
}

TEST_F(ForecastTaxTest, WithoutTheTaxFieldsNoTaxColumns) {
  WithTable(Month("2026.12/velt.dbf"), [](WorkArea& a) {
    a.GoTop();
    ASSERT_TRUE(a.Delete().ok());
  });
  bool has_tax = false;
  WithTable(Month("2026.12/velt.dbf"), [&](WorkArea& a) { has_tax = a.FieldIndex("TAXKREDIT") >= 0; });
  if (has_tax) DropTaxFields();
  tools::ForecastResult r = Run(1);
  ASSERT_TRUE(r.ok) << r.failure;
  EXPECT_FALSE(r.tax);
  ASSERT_FALSE(r.assets.empty());
  EXPECT_EQ(tools::ForecastCsv(r).rfind("PERIOD,NUMBER,NAME,CHARGE,ACCUMULATED,RESIDUAL\n", 0), 0u);
}

// The file the tool writes as it goes is the text of the kept result, in
// pieces of a megabyte: a register large enough for several pieces.
TEST_F(ForecastTaxTest, StreamedFileIsTheKeptText) {
  std::vector<std::map<std::string, Value>> rows;
  for (int i = 0; i < 3000; ++i)
    rows.push_back({{"NUMBER", Value::Int(20000 + i)}, {"NAME", Value::Char("Объект")}, {"DIVISION", Value::Int(1)},
                    {"SPECIES", Value::Int(1)}, {"NORMA", Value::Num(12, 2)}, {"DEBET", Value::Num(1000 + i, 2)},
                    {"MONTHS", Value::Int(3)}});
  Append(Month("2026.12/velt.dbf"), rows);
  tools::ForecastOptions o;
  o.work_dir = dir.string();
  o.months = 12;
  tools::ForecastResult kept = tools::Forecast(o);
  stdfs::current_path(dir);
  ASSERT_TRUE(kept.ok) << kept.failure;
  const std::string want = tools::ForecastCsv(kept);
  ASSERT_GT(want.size(), 2u << 20);
  const std::string path = (dir / "streamed.csv").string();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  tools::CsvForecastSink sink(f);
  tools::ForecastResult r = tools::Forecast(o, sink);
  stdfs::current_path(dir);
  ASSERT_TRUE(r.ok) << r.failure;
  EXPECT_TRUE(r.assets.empty()) << "a sink of one's own: nothing kept";
  ASSERT_TRUE(sink.Finish());
  std::fclose(f);
  std::ifstream in(path, std::ios::binary);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_TRUE(got.str() == want) << got.str().size() << " bytes, want " << want.size();
}

}  // namespace
}  // namespace velt::month_test
