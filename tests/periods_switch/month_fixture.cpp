/*
 * Writes test records into tables, reads whole tables back as text, and scripts the keys that pick
 * a month. SetFormulas empties its table and hands its rows to Append, which writes them by field
 * name. ReadWhole uses work areas of its own, so its snapshots don't depend on a running program.
 */
#include "month_fixture.h"

#include "runtime/table/work_areas.h"
#include "runtime/value/number_rules.h"

namespace velt::month_test {

Table ReadWhole(const std::string& path) {
  WorkAreas areas;
  WorkArea& a = areas.area(1);
  Table t;
  Status s = a.Use(path);
  // The table returned here is empty and would equal another failed read, so the recorded failure
  // is what fails the test.
  if (!s.ok()) {
    ADD_FAILURE() << path << ": " << s.info().description;
    return t;
  }
  // Pairs with the deleted flag that opens each row, so an index from Col fits both fields and
  // rows.
  t.fields.push_back("*");
  for (const FieldDesc& f : a.Fields()) t.fields.push_back(f.name);
  for (a.GoTop(); !a.Eof(); a.Skip(1)) {
    std::vector<std::string> row{a.Deleted() ? "1" : "0"};
    for (int i = 0; i < a.FieldCount(); ++i) {
      const FieldDesc& f = a.Field(i);
      if (f.type == FieldType::kNumeric) row.push_back(FormatNumber(a.GetNum(i), f.width, f.decimals));
      else row.push_back(std::string(a.GetRaw(i)));
    }
    t.rows.push_back(std::move(row));
  }
  a.Close();
  return t;
}

Keys KeysToMonth(int month, int year) {
  Keys k = {key::kEnter, key::kHome};
  // Counting starts from item 1: month 1 adds no Down, month 12 adds eleven.
  for (int i = 1; i < month; ++i) k.push_back(key::kDown);
  k.push_back(key::kEnter);
  k.push_back(key::kRight);
  k.push_back(key::kEnter);
  for (char ch : std::to_string(year)) k.push_back(ch);
  k.push_back(key::kEsc);
  return k;
}

void MonthTest::Append(const std::string& path,
                       const std::vector<std::map<std::string, Value>>& rows) {
  WithTable(path, [&](WorkArea& a) {
    for (const auto& row : rows) {
      ASSERT_TRUE(a.AppendBlank().ok());
      for (const auto& [name, v] : row) {
        int i = a.FieldIndex(name);
        ASSERT_GE(i, 0) << name;
        Value x = v;
        // Takes the field's own width and decimals, so callers may pass Int(20) for any numeric
        // field.
        if (x.is_num()) x = Value::Num(x.num(), a.Field(i).width, a.Field(i).decimals);
        ASSERT_TRUE(a.Put(i, x).ok()) << name;
      }
    }
  });
}

void MonthTest::SetFormulas(
    const std::vector<std::tuple<std::string, double, double, std::string>>& rows) {
  const std::string come = (period / "come.vlt").string();
  WithTable(come, [](WorkArea& a) { ASSERT_TRUE(a.Zap().ok()); });
  std::vector<std::map<std::string, Value>> recs;
  for (const auto& [name, d, k, text] : rows)
    recs.push_back({{"NAME", Value::Char(name)},
                    {"DEBET", Value::Num(d, 2)},
                    {"KREDIT", Value::Num(k, 2)},
                    {"SUMMA", Value::Char(text)}});
  Append(come, recs);
}

Date MonthTest::StoredDate() {
  Date d;
  WithTable("config.vlt", [&](WorkArea& a) { d = a.Get(a.FieldIndex("T_DATE")).date(); });
  return d;
}

}  // namespace velt::month_test
