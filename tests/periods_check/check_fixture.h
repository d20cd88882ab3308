// The standard installation started in-process for the month check's tests,
// with what a test needs to plant a fault: the fields of the methods and the
// tax book added to the asset table (as newer installations have them), the
// tax groups' dictionary, the calculation of every card but some, and a
// field of one card set by its number.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cards/select_marks.h"
#include "periods/raschet.h"
#include "runtime/platform/cp866.h"
#include "runtime/value/number_rules.h"
#include "tests/support/installed_program.h"

namespace velt::check_test {

namespace stdfs = std::filesystem;

inline std::string Cp(std::string_view utf8) { return Utf8ToCp866(utf8); }

// The asset table rewritten with `extra` fields after its own (those it has
// already are left as they are); its orders are removed, so the start builds
// them again.
inline void AddFields(const std::string& period, const std::vector<FieldDesc>& extra) {
  const std::string path = period + "/velt.dbf";
  std::vector<FieldDesc> fields;
  std::vector<std::vector<Value>> rows;
  {
    WorkAreas areas;
    WorkArea& a = areas.area(1);
    ASSERT_TRUE(a.Use(path).ok());
    fields = a.Fields();
    for (a.GoTop(); !a.Eof(); a.Skip(1)) {
      std::vector<Value> row;
      for (int i = 0; i < a.FieldCount(); ++i) row.push_back(a.Get(i));
      rows.push_back(std::move(row));
    }
    a.Close();
  }
  for (const FieldDesc& f : extra) {
    bool has = false;
    for (const FieldDesc& g : fields) has = has || g.name == f.name;
    if (!has) fields.push_back(f);
  }
  for (const auto& e : stdfs::directory_iterator(period))
    if (e.path().filename().string().rfind("velt", 0) == 0) stdfs::remove(e.path());
  WorkAreas areas;
  ASSERT_TRUE(areas.Create(path, fields).ok());
  WorkArea& a = areas.area(1);
  ASSERT_TRUE(a.Use(path).ok());
  for (const auto& row : rows) {
    ASSERT_TRUE(a.AppendBlank().ok());
    for (std::size_t i = 0; i < row.size(); ++i)
      if (!row[i].is_nil()) ASSERT_TRUE(a.Put(static_cast<int>(i), row[i]).ok()) << fields[i].name;
  }
  a.Close();
}

inline FieldDesc N(std::string name, int w, int d = 0) {
  return {std::move(name), FieldType::kNumeric, w, d};
}

// The fields of the depreciation methods and of the tax book.
inline std::vector<FieldDesc> MethodAndTaxFields() {
  return {N("METHOD", 1),     N("LIFE", 4),       N("LIQVALUE", 14, 2), N("COEF", 4, 2),
          N("OUTPUT", 14, 3), N("OUTPUTALL", 14, 3), N("YEARSALDO", 14, 2), N("TAXGROUP", 2),
          N("TAXLIFE", 4),    N("TAXMETHOD", 1),  N("TAXCOST", 14, 2),  N("TAXKREDIT", 14, 2),
          N("TAXSUMMA", 14, 2)};
}

// taxgroup.dic with the ten depreciation groups, unless the period has one.
inline void WriteTaxGroups(const std::string& period) {
  const std::string path = period + "/taxgroup.dic";
  if (stdfs::exists(path)) return;
  WorkAreas areas;
  ASSERT_TRUE(areas.Create(path, {N("D1", 2), {"D2", FieldType::kChar, 60, 0}, N("LIFEMIN", 4),
                                  N("LIFEMAX", 4), N("RATE", 5, 2)})
                  .ok());
  WorkArea& a = areas.area(1);
  ASSERT_TRUE(a.Use(path).ok());
  const int ranges[][2] = {{13, 24},   {25, 36},   {37, 60},   {61, 84},   {85, 120},
                           {121, 180}, {181, 240}, {241, 300}, {301, 360}, {361, 0}};
  for (int g = 1; g <= 10; ++g) {
    ASSERT_TRUE(a.AppendBlank().ok());
    a.Put(0, Value::Num(g, 2, 0));
    a.Put(2, Value::Num(ranges[g - 1][0], 4, 0));
    a.Put(3, Value::Num(ranges[g - 1][1], 4, 0));
  }
  a.Close();
}

class CheckProgram : public test_support::InstalledProgram {
 public:
  explicit CheckProgram(Prepare prepare = {}) : InstalledProgram("velt_check", true, prepare) {
    Start();
  }

  WorkArea& assets() { return ctx().areas().area(1); }

  // F4 on every card but those numbered in `skip`, as marking them and F4 do.
  void CalculateAllBut(const std::set<double>& skip) {
    WorkArea& a = assets();
    const int f = a.FieldIndex("NUMBER");
    int marked = 0;
    for (a.GoTop(); !a.Eof(); a.Skip(1))
      if (!skip.count(a.GetNum(f))) {
        ASSERT_TRUE(a.Delete().ok());
        ++marked;
      }
    ctx().vars().SetPublic("MARK", Value::Int(marked));
    ctx().areas().Select(1);
    ASSERT_TRUE(RunCalculation(ctx()));
    MARKRECALL(ctx());
    ctx().vars().SetPublic("MARK", Value::Int(0));
    a.GoTop();
  }

  // Sets `field` of the (first) card numbered `number`.
  void Set(double number, std::string_view field, const Value& v) {
    GoToAsset(number);
    WorkArea& a = assets();
    const int i = a.FieldIndex(field);
    ASSERT_GE(i, 0) << field;
    Value x = v;
    if (x.is_num()) x = Value::Num(x.num(), a.Field(i).width, a.Field(i).decimals);
    ASSERT_TRUE(a.Put(i, x).ok()) << field;
  }
  double Num(double number, std::string_view field) {
    GoToAsset(number);
    return assets().GetNum(assets().FieldIndex(field));
  }
};

}  // namespace velt::check_test
