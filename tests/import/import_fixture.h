// The import on the standard installation: the tool run in-process from
// another directory than the installation's (so that a session which
// leans on the process's directory fails), and the register read back
// whole, memo texts included.
#pragma once

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "month_fixture.h"
#include "runtime/value/number_rules.h"
#include "tools/import/importer.h"

namespace velt::month_test {

class ImportTest : public MonthTest {
 protected:
  std::string Write(const std::string& text, const std::string& name = "assets.csv") {
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  tools::ImportResult Import(const std::string& csv, const stdfs::path& work = {},
                             std::optional<tools::Encoding> encoding = {}) {
    tools::ImportOptions o;
    o.work_dir = (work.empty() ? dir : work).string();
    o.csv_path = csv;
    o.encoding = encoding;
    // The process stands elsewhere, and stays there.
    const stdfs::path elsewhere = dir.parent_path();
    stdfs::current_path(elsewhere);
    tools::ImportResult r = tools::ImportAssets(o);
    EXPECT_EQ(stdfs::current_path(), elsewhere) << "the import moved the process";
    stdfs::current_path(dir);
    return r;
  }
  // A file of the open period ("velt.dbf" -> ".../YYYY.MM/velt.dbf").
  std::string Open(const std::string& name) const { return (period / name).string(); }
  // dd.mm.yyyy of `day` in the month `shift` months from the open period's.
  std::string DayOfMonth(int day, int shift) const {
    const std::string p = period.filename().string();
    const int m = std::stoi(p.substr(0, 4)) * 12 + std::stoi(p.substr(5, 2)) - 1 + shift;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", day, m % 12 + 1, m / 12);
    return buf;
  }
  static std::string Why(const tools::ImportResult& r) {
    return r.errors.empty() ? r.failure : std::to_string(r.errors[0].row) + ": " + r.errors[0].message;
  }
  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> Scratch() {
    std::vector<std::string> out;
    for (const auto& e : stdfs::directory_iterator(dir))
      if (e.path().filename().string()[0] == '.' || e.path().filename().string().rfind("replaced", 0) == 0)
        out.push_back(e.path().filename().string());
    return out;
  }
  std::map<std::string, std::string> PeriodFiles() {
    std::map<std::string, std::string> out;
    for (const auto& e : stdfs::directory_iterator(dir))
      if (e.is_directory())
        for (const auto& f : stdfs::directory_iterator(e.path()))
          out[e.path().filename().string() + "/" + f.path().filename().string()] = Bytes(f.path().string());
    return out;
  }
  // Every record of a register by asset number: field name -> value as text
  // (numbers in the field's width, memo texts whole).
  using Record = std::map<std::string, std::string>;
  static std::map<double, Record> Register(const std::string& path) {
    std::map<double, Record> out;
    WorkAreas areas;
    WorkArea& a = areas.area(1);
    Status s = a.Use(path);
    if (!s.ok()) {
      ADD_FAILURE() << path << ": " << s.info().description;
      return out;
    }
    const int number = a.FieldIndex("NUMBER");
    for (a.GoTop(); !a.Eof(); a.Skip(1)) {
      Record r;
      for (int i = 0; i < a.FieldCount(); ++i) {
        const FieldDesc& f = a.Field(i);
        if (f.type == FieldType::kNumeric) r[f.name] = FormatNumber(a.GetNum(i), f.width, f.decimals);
        else if (f.type == FieldType::kMemo) r[f.name] = a.Get(i).str();
        else r[f.name] = std::string(a.GetRaw(i));
      }
      out[a.GetNum(number)] = std::move(r);
    }
    return out;
  }
};

}  // namespace velt::month_test
