// The calculation into an empty postings table gathers each asset number's
// postings and appends them in one run whose index entries are merged at its
// end; into a table that holds records it posts them one by one. Both ways
// must leave the same records, in the same order, with the same index.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "periods/raschet.h"
#include "periods/switch_probe.h"
#include "periods_fixture.h"
#include "runtime/value/number_rules.h"

namespace velt::testing {
namespace {

struct Case {
  const char* name;
  std::vector<Asset> assets;
  std::vector<Formula> formulas;
  std::vector<int> marked;     // empty: only the current asset (the first)
  bool record_order = false;   // all assets, in record order instead of by number
};

// What a run leaves: every record (deleted mark and bytes) in record order,
// the record numbers in index order, and what was reported.
struct Outcome {
  std::vector<std::string> records;
  std::vector<uint32_t> in_index_order;
  std::vector<int> raised;
  bool token_error = false;
  bool operator==(const Outcome&) const = default;
};

ino_t Inode(const std::filesystem::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_ino;
}

Outcome Calculate(const Case& c, bool one_by_one, bool* appended_in_place = nullptr) {
  PeriodFixture f;
  f.WriteAssets(c.assets);
  f.WriteFormulas(c.formulas);
  WorkAreas& a = f.ctx().areas();
  if (one_by_one) {
    // A deleted entry: the table is not empty, and the pack that ends the
    // run removes it, so the result is the one-by-one path's own.
    f.WritePostings({{999999, 1, 1, 1}});
    a.Select(8);
    EXPECT_TRUE(a.current().Use("oborot.dbf").ok());
    EXPECT_TRUE(a.current().Goto(1).ok());
    EXPECT_TRUE(a.current().Delete().ok());
    a.current().Close();
  }
  f.OpenAssets(c.marked);
  WorkArea& assets = a.area(1);
  if (c.record_order) {
    // Every asset marked, the repeated numbers too, walked in record order.
    EXPECT_TRUE(assets.SetOrder(0).ok());
    for (Status s = assets.GoTop(); s.ok() && !assets.Eof(); s = assets.Skip(1))
      EXPECT_TRUE(assets.Delete().ok());
    f.ctx().vars().Assign("MARK", Value::Int(static_cast<int64_t>(c.assets.size())));
  }
  EXPECT_TRUE(assets.GoTop().ok());
  Outcome out;
  f.ctx().set_error_handler([&out](Context&, const ErrorInfo& e) {
    out.raised.push_back(e.gen_code);
    return ErrorResult{};
  });
  // The run writes into copies of the table and its index, which then take
  // their places: "in place" is the table's copy kept as the same file.
  ino_t dbf_before = 0, ntx_before = 0;
  f.ctx().State<SwitchProbe>().at = [&](std::string_view point) {
    if (point != "calc-staged") return 0;
    for (const auto& e : std::filesystem::directory_iterator(f.dir())) {
      const std::string n = e.path().filename().string();
      if (n.rfind(".oborot.dbf.", 0) == 0) dbf_before = Inode(e.path());
      if (n.rfind(".oborot.ntx.", 0) == 0) ntx_before = Inode(e.path());
    }
    return 0;
  };
  EXPECT_TRUE(RunCalculation(f.ctx()));
  EXPECT_NE(dbf_before, 0u);
  EXPECT_NE(ntx_before, 0u);
  if (appended_in_place)
    *appended_in_place = Inode(f.dir() / "oborot.dbf") == dbf_before &&
                         Inode(f.dir() / "oborot.ntx") != ntx_before;
  const Value* err = f.ctx().vars().Find("TOKENERROR");
  out.token_error = err && err->is_bool() && err->log();

  a.Select(8);
  WorkArea& ob = a.current();
  EXPECT_TRUE(ob.Use("oborot.dbf").ok());
  EXPECT_TRUE(ob.OpenIndex("oborot.ntx").ok());
  EXPECT_TRUE(ob.SetOrder(0).ok());
  for (uint32_t r = 1; r <= ob.RecCount(); ++r) {
    EXPECT_TRUE(ob.Goto(r).ok());
    std::string rec(1, ob.Deleted() ? '*' : ' ');
    for (int i = 0; i < ob.FieldCount(); ++i) rec += ob.GetRaw(i);
    out.records.push_back(rec);
  }
  EXPECT_TRUE(ob.SetOrder(1).ok());
  for (Status s = ob.GoTop(); s.ok() && !ob.Eof(); s = ob.Skip(1))
    out.in_index_order.push_back(ob.RecNo());
  ob.Close();
  return out;
}

TEST(CalculationAppendRun, GivesTheTableAndIndexOfPostingOneByOne) {
  const Formula kDepreciation{"", 0, 0, "inr(debet * norma / 12) / 100"};
  const std::vector<Case> cases = {
      {"two formulas on one pair, a zero that deletes, a delete then a recall",
       {{103, 2, 5000, 0, 7, 9}, {101, 1, 120000, 0, 10, 4}, {102, 2, 35999.99, 0, 12.5, 0}},
       {kDepreciation,
        {"", 44, 2, "1"},
        {"", 44, 2, "x"},  // later value of the pair wins; x = 0 deletes it
        {"", 46, 2, "x + 1"},
        {"", 46, 2, "0"},
        {"", 46, 2, "7"},  // the deleted entry comes back
        {"ASUMMA", 20, 2, "999"}},
       {101, 102, 103}},
      {"a formula error on one asset stops the run",
       {{101, 1, 1200, 0, 10, 4}, {102, 1, 1200, 0, 10, -1}, {103, 1, 1200, 0, 10, 9}},
       {{"", 44, 2, "1"}, {"", 45, 2, "sqrt(x)"}, {"", 46, 2, "3"}},
       {101, 102, 103}},
      {"numbers out of order and repeated: the gathering gives way",
       {{105, 1, 1200, 0, 10, 1}, {101, 2, 2400, 0, 10, 0}, {105, 3, 3600, 0, 10, 2},
        {104, 1, 100, 0, 10, 3}},
       {kDepreciation, {"", 44, 2, "x"}},
       {},
       true},
      {"a result too wide for the amount, and an unknown species",
       {{101, 1, 1, 0, 10}, {102, 9, 1000, 0, 10}, {103, 1, 3, 0, 10}},
       {{"", 44, 2, "debet * debet * 1000000"}, kDepreciation},
       {101, 102, 103}},
      {"only the current asset", {{101, 1, 1200, 0, 10}, {102, 1, 2400, 0, 10}},
       {kDepreciation, {"", 44, 2, "5"}, {"", 44, 2, "6"}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome gathered = Calculate(c, false);
    const Outcome one_by_one = Calculate(c, true);
    EXPECT_FALSE(gathered.records.empty());
    EXPECT_EQ(gathered.in_index_order.size(), gathered.records.size());
    EXPECT_EQ(gathered, one_by_one);
  }
  EXPECT_EQ(Calculate(cases[1], false).token_error, true);
  EXPECT_EQ(Calculate(cases[3], false).raised, (std::vector<int>{gen::kDataWidth}));
}

TEST(CalculationAppendRun, AnEmptyTableIsAppendedToInPlaceAndItsIndexReplaced) {
  // No entry deleted: nothing to pack, so the table file stays the same
  // file; the index is the merged one written at the end of the run.
  const Case c{"", {{101, 1, 1200, 0, 10}, {102, 2, 2400, 0, 10}},
               {{"", 0, 0, "inr(debet * norma / 12) / 100"}, {"", 44, 2, "5"}}, {101, 102}};
  bool in_place = false;
  const Outcome o = Calculate(c, false, &in_place);
  EXPECT_EQ(o.records.size(), 4u);
  EXPECT_TRUE(in_place);
  // With a record already there the run posts one by one and packs.
  Calculate(c, true, &in_place);
  EXPECT_FALSE(in_place);
}

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

TEST(CalculationAppendRun, ManyAccountsEachPostUnderItsOwn) {
  // More accounts than the key texts remembered: every posting must carry
  // its own formula's accounts and amount, both ways.
  Case c{"", {{101, 1, 1200, 0, 10}, {102, 2, 2400, 0, 10}, {-3, 1, 100, 0, 10}}, {}, {101, 102, -3}};
  for (int k = 0; k < 11; ++k)
    c.formulas.push_back({"", 40 + k, k % 3 + 1, std::to_string(k + 1) + " + number / 1000"});
  for (bool one_by_one : {false, true}) {
    SCOPED_TRACE(one_by_one);
    const Outcome o = Calculate(c, one_by_one);
    ASSERT_EQ(o.records.size(), 33u);
    std::vector<std::string> want;
    for (int number : {-3, 101, 102})
      for (int k = 0; k < 11; ++k)
        want.push_back(" " + FormatNumber(number, 6, 0) + FormatNumber(40 + k, 3, 0) +
                       FormatNumber(k % 3 + 1, 3, 0) +
                       FormatNumber(k + 1 + number / 1000.0, 14, 2));
    std::vector<std::string> got;
    for (uint32_t r : o.in_index_order) got.push_back(o.records[r - 1]);
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
  }
}

}  // namespace
}  // namespace velt::testing
