// The standard installation in a temporary working directory, run as the
// program runs (VELT_B over a headless screen) with a script of stages, and
// its tables read back as whole tables.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "core/start_up.h"
#include "core_fixture.h"
#include "runtime/console/key_codes.h"
#include "runtime/platform/cp866.h"

namespace velt::month_test {

namespace stdfs = std::filesystem;
using Keys = std::vector<int>;
inline const Keys kLeave = {key::kEsc, key::kEnter};

// A whole table: field names and every record's values as text (numbers in
// their field's width and decimals), deleted flag first.
struct Table {
  std::vector<std::string> fields;
  std::vector<std::vector<std::string>> rows;
  int Col(const std::string& name) const {
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (fields[i] == name) return static_cast<int>(i);
    ADD_FAILURE() << "no field " << name;
    return 0;
  }
  double Num(std::size_t row, const std::string& name) const {
    return std::stod(rows.at(row)[static_cast<std::size_t>(Col(name))]);
  }
  int Find(const std::string& name, double value) const {
    for (std::size_t r = 0; r < rows.size(); ++r)
      if (Num(r, name) == value) return static_cast<int>(r);
    return -1;
  }
  friend bool operator==(const Table&, const Table&) = default;
};

Table ReadWhole(const std::string& path);

// Keys that set the date box to `month`/`year` from item 1 and leave it.
Keys KeysToMonth(int month, int year);

class MonthTest : public CoreTest {
 protected:
  void SetUp() override { Install(); }

  // Runs the program through the stages and checks that every stage ran and
  // every scripted key was taken.
  void Run(Copy& c) {
    VELT_B(*c.ctx, Value::Char(""));
    c.ctx->areas().CloseAll();  // as main does: the tables can be read afterwards
    EXPECT_TRUE(c.stages.empty()) << c.stages.size() << " stages never ran";
    EXPECT_TRUE(c.screen->ScriptEmpty()) << "keys left over";
  }

  std::string Month(const std::string& name) { return (dir / name).string(); }
  // Appends records to a table of the fixture: field name -> value.
  void Append(const std::string& path, const std::vector<std::map<std::string, Value>>& rows);
  // Replaces the records of the open period's "come.vlt".
  void SetFormulas(const std::vector<std::tuple<std::string, double, double, std::string>>& rows);
  Date StoredDate();
  // Row `r` of the screen contains `text` (CP866).
  static bool RowHas(Copy& c, int r, std::string_view text) {
    return c.Text(r, 0, 80).find(text) != std::string::npos;
  }
  static bool ScreenHas(Copy& c, std::string_view text) {
    for (int r = 0; r < 25; ++r)
      if (RowHas(c, r, text)) return true;
    return false;
  }

};

// After Да to the switch: the month check's question, when it found
// something, answered Да (switch all the same); else nothing to answer.
inline void ThenPastTheCheck(Copy& c) {
  c.Then([&c] {
    for (int r = 0; r < 25; ++r)
      if (c.Text(r, 0, 80).find(" П Р О В Е Р К А "_cp) != std::string::npos)
        return Keys{key::kHome, key::kEnter};
    return Keys{};
  });
}

}  // namespace velt::month_test
