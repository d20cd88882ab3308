/*
 * Builds the tables, dictionaries and public variables for a test in a temporary directory, and
 * removes them afterwards. Area 8 is the workbench: the writers and the reader open a table there
 * and close it again, so the data passes to the calculation through the files. The assets stay
 * open in area 1 and the configuration record in area 9. Assets have to be written before they are
 * opened, since opening builds the index that finds them by number.
 */
#include "periods_fixture.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <tuple>
#include <unistd.h>

#include "app/register_all.h"
#include "tests/support/scripted_screen.h"

namespace velt::testing {

namespace {

// A fatal assertion may only stand in a function returning void, so the constructor could not use
// it directly. It leaves this helper alone: the test is marked failed, but the caller goes on with
// its next step.
void Must(const Status& s) { ASSERT_TRUE(s.ok()) << s.info().description << " " << s.info().filename; }

FieldDesc N(std::string name, int w, int d = 0) { return {std::move(name), FieldType::kNumeric, w, d}; }
FieldDesc C(std::string name, int w) { return {std::move(name), FieldType::kChar, w, 0}; }

}  // namespace

PeriodFixture::PeriodFixture(int account_decimals) {
  // The width counts the point: whole accounts take 3 characters, and two decimals give 4 + 2 = 6,
  // as in " 20.00".
  const int aw = account_decimals ? 4 + account_decimals : 3;
  auto Acc = [&](std::string name) { return N(std::move(name), aw, account_decimals); };
  // mkdtemp writes the final name over the X's, so this must be a writable array.
  char tmpl[] = "/tmp/velt_periods_XXXXXX";
  dir_ = mkdtemp(tmpl);
  auto backend = std::make_unique<HeadlessBackend>();
  // The context takes ownership on the next line; this plain pointer stays usable only while the
  // context lives.
  backend_ = backend.get();
  ctx_ = std::make_unique<Context>(std::move(backend));
  Context& c = *ctx_;
  c.areas().set_working_dir(dir_.string());
  formula_ = std::make_unique<FormulaEngine>(c);
  formula_->set_error_sink(&errors);
  RegisterAll(c, *formula_, &report_);
  // No error dialogue here: a fault takes its default result.
  c.set_error_handler({});
  formula_->INITFORMUL();

  Variables& v = c.vars();
  v.SetPublic("RASHETDIC", Value::Char("species.dic"));
  v.SetPublic("RASHETNTX", Value::Char("species.ntx"));
  v.SetPublic("OBORDBF", Value::Char("oborot.dbf"));
  v.SetPublic("OBORNTX", Value::Char("oborot.ntx"));
  v.SetPublic("MARK", Value::Int(0));
  v.SetPublic("Y_SRM", Value::Int(12));
  v.SetPublic("X_SRM", Value::Int(39));
  v.SetPublic("IBOX", Value::Char(std::string(8, '\xDB') + " "));
  for (const char* name : {"CFR", "CW", "CL", "CINP", "C"}) v.SetPublic(name, Value::Char("w/n,n/w"));

  WorkAreas& a = c.areas();
  Must(a.Create("config.vlt", {Acc("DEBET"), Acc("KREDIT"), N("FORMAT", 14, 2)}));
  Must(a.Create("velt.dbf", {N("NUMBER", 6), N("DIVISION", 3), N("SPECIES", 3), N("DEBET", 14, 2),
                             N("KREDIT", 14, 2), N("NORMA", 6, 2), N("X", 8, 2)}));
  Must(a.Create("come.vlt", {C("NAME", 10), Acc("DEBET"), Acc("KREDIT"), C("SUMMA", 200)}));
  Must(a.Create("oborot.dbf", {N("NUMBER", 6), Acc("DEBET"), Acc("KREDIT"), N("SUMMA", 14, 2)}));
  Must(a.Create("species.dic", {N("D1", 3), C("D2", 30), Acc("DEBET"), Acc("KREDIT")}));
  Must(a.Create("balans.dic", {Acc("D1"), C("D2", 40)}));

  // Species 1 depreciates to account 20, species 2 to 26; both credit 02.
  a.Select(8);
  WorkArea& w = a.current();
  Must(w.Use("species.dic"));
  for (auto [code, deb] : {std::pair{1, 20}, std::pair{2, 26}}) {
    Must(w.AppendBlank());
    Must(w.Put(0, Value::Num(code, 3, 0)));
    Must(w.Put(2, Value::Num(deb, aw, account_decimals)));
    Must(w.Put(3, Value::Num(2, aw, account_decimals)));
  }
  // The evaluator is not needed here: the key is the numeric code itself, read from the current
  // record.
  Must(w.CreateIndex("species.ntx", "D1", [&w] { return w.Get(0); }));
  Must(w.Use("balans.dic"));
  for (int acc : {1, 2, 8, 20, 26, 83}) {
    Must(w.AppendBlank());
    Must(w.Put(0, Value::Num(acc, aw, account_decimals)));
  }
  Must(w.CreateIndex("balans.ntx", "D1", [&w] { return w.Get(0); }));
  w.Close();

  // This record stays open in area 9. Its first account, 1, is the one assets are held on, and its
  // second, 2, the one for depreciation.
  a.Select(9);
  Must(a.current().Use("config.vlt"));
  Must(a.current().AppendBlank());
  Must(a.current().Put(0, Value::Num(1, aw, account_decimals)));
  Must(a.current().Put(1, Value::Num(2, aw, account_decimals)));
  a.Select(1);
  // Create makes only the table; writing an empty list also makes oborot.ntx. It comes after area
  // 1 is selected, because it returns to the area it found.
  WritePostings({});
}

// The key script is checked first, while the context still owns the screen. Destroying the context
// comes before the directory is removed, and the error code overload keeps a failed removal from
// throwing out of a destructor.
PeriodFixture::~PeriodFixture() {
  ExpectScriptUsedUp(*backend_, "PeriodFixture");
  formula_.reset();  // it unregisters itself from the context
  ctx_.reset();
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

void PeriodFixture::WriteAssets(const std::vector<Asset>& assets) {
  WorkAreas& a = ctx().areas();
  a.Select(8);
  WorkArea& w = a.current();
  Must(w.Use("velt.dbf"));
  // Emptying the table first makes a second call replace the earlier assets rather than add to
  // them.
  Must(w.Zap());
  for (const Asset& s : assets) {
    Must(w.AppendBlank());
    Must(w.Put(0, Value::Num(s.number, 6, 0)));
    Must(w.Put(2, Value::Num(s.species, 3, 0)));
    Must(w.Put(3, Value::Num(s.cost, 14, 2)));
    Must(w.Put(4, Value::Num(s.wear, 14, 2)));
    Must(w.Put(5, Value::Num(s.norm, 6, 2)));
    Must(w.Put(6, Value::Num(s.x, 8, 2)));
  }
  w.Close();
  a.Select(1);
}

void PeriodFixture::WriteFormulas(const std::vector<Formula>& formulas) {
  WorkAreas& a = ctx().areas();
  a.Select(8);
  WorkArea& w = a.current();
  Must(w.Use("come.vlt"));
  Must(w.Zap());
  for (const Formula& f : formulas) {
    Must(w.AppendBlank());
    Must(w.Put(0, Value::Char(f.name)));
    // Width and decimals come from the table itself, because they depend on the account_decimals
    // the fixture was built with.
    Must(w.Put(1, Value::Num(f.debet, w.Field(1).width, w.Field(1).decimals)));
    Must(w.Put(2, Value::Num(f.kredit, w.Field(2).width, w.Field(2).decimals)));
    Must(w.Put(3, Value::Char(f.text)));
  }
  w.Close();
  a.Select(1);
}

void PeriodFixture::WritePostings(const std::vector<Posting>& postings) {
  WorkAreas& a = ctx().areas();
  int saved = a.current_number();
  a.Select(8);
  WorkArea& w = a.current();
  Must(w.Use("oborot.dbf"));
  Must(w.Zap());
  for (const Posting& p : postings) {
    Must(w.AppendBlank());
    Must(w.Put(0, Value::Num(p.number, 6, 0)));
    Must(w.Put(1, Value::Num(p.debet, w.Field(1).width, w.Field(1).decimals)));
    Must(w.Put(2, Value::Num(p.kredit, w.Field(2).width, w.Field(2).decimals)));
    Must(w.Put(3, Value::Num(p.summa, 14, 2)));
  }
  // The index is built after the records are in, with area 8 as the one its expression reads. The
  // key is fixed width, 6 + 3 + 3 = 12 characters for whole accounts and 6 + 6 + 6 = 18 with two
  // decimals.
  Must(w.CreateIndex("oborot.ntx", "str(NUMBER)+str(DEBET)+str(KREDIT)",
                     ctx().eval().KeyOf("str(NUMBER)+str(DEBET)+str(KREDIT)", 8)));
  w.Close();
  a.Select(saved);
}

void PeriodFixture::OpenAssets(const std::vector<int>& marked) {
  WorkAreas& a = ctx().areas();
  a.Select(1);
  WorkArea& w = a.current();
  Must(w.Use("velt.dbf"));
  Must(w.CreateIndex("number.ntx", "NUMBER", [&w] { return w.Get(0); }));
  Must(w.OpenIndex("number.ntx"));
  Must(w.SetOrder(1));
  for (int n : marked) {
    // The seek needs the order set above. Among repeated numbers it finds one record, so listing a
    // number twice would mark one record but add two to MARK.
    GoToAsset(n);
    Must(w.Delete());
  }
  ctx().vars().Assign("MARK", Value::Int(static_cast<int64_t>(marked.size())));
  // Marking moved the record pointer, so this makes the lowest number current again.
  Must(w.GoTop());
}

// Works only after OpenAssets has set the order on NUMBER. A seek that misses is not an error in
// itself, hence the separate check of Found.
void PeriodFixture::GoToAsset(int number) {
  WorkArea& w = ctx().areas().area(1);
  Must(w.Seek(Value::Num(number, 6, 0)));
  ASSERT_TRUE(w.Found()) << number;
}

// Reads through area 8 and reselects the caller's area, so the current asset is not disturbed.
// Accounts are cut to whole numbers: 20.00 comes back as 20.
std::vector<Posting> PeriodFixture::Postings() {
  std::vector<Posting> out;
  WorkAreas& a = ctx().areas();
  int saved = a.current_number();
  a.Select(8);
  WorkArea& w = a.current();
  EXPECT_TRUE(w.Use("oborot.dbf").ok());
  for (Status s = w.GoTop(); !w.Eof(); s = w.Skip(1)) {
    out.push_back({static_cast<int>(w.GetNum(0)), static_cast<int>(w.GetNum(1)),
                   static_cast<int>(w.GetNum(2)), w.GetNum(3)});
  }
  w.Close();
  a.Select(saved);
  std::sort(out.begin(), out.end(), [](const Posting& x, const Posting& y) {
    return std::tie(x.number, x.debet, x.kredit) < std::tie(y.number, y.debet, y.kredit);
  });
  return out;
}

}  // namespace velt::testing
