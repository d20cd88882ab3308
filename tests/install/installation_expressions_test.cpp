// The expressions and formulas stored in the installation, evaluated on the
// sample assets with the run-time evaluator and the formula engine: they must
// compile, give the types the program expects, and compute the depreciation
// an accountant would compute by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "formula/formula_engine.h"
#include "formula/formula_error_sink.h"
#include "runtime/expr/context.h"
#include "runtime/platform/headless_backend.h"
#include "tests/install/installation_test.h"

namespace velt::install_test {
namespace {

// The installation opened as the program opens it: asset table in area 1,
// search path on the period directory.
class Expressions : public InstallationTest {
 protected:
  void SetUp() override {
    velt_ = Period("velt.dbf");
    ctx_ = std::make_unique<Context>(std::make_unique<HeadlessBackend>());
    ctx_->areas().set_working_dir(Work());
    ctx_->areas().set_search_path({Period()});
    ctx_->areas().Select(1);
    ASSERT_TRUE(ctx_->area().Use("velt.dbf").ok());
  }
  void TearDown() override { ctx_.reset(); }

  // Evaluates `text` on every asset record; returns the values.
  std::vector<Value> OnEveryAsset(const std::string& text) {
    std::vector<Value> out;
    WorkArea& a = ctx_->areas().area(1);
    for (a.GoTop(); !a.Eof(); a.Skip(1)) {
      ctx_->areas().Select(1);
      try {
        out.push_back(ctx_->eval().Eval(text));
      } catch (const EvalError&) {
        ADD_FAILURE() << "does not evaluate: " << text;
        return out;
      }
    }
    return out;
  }
  bool GotoAsset(double number) {
    WorkArea& a = ctx_->areas().area(1);
    const int f = a.FieldIndex("NUMBER");
    for (a.GoTop(); !a.Eof(); a.Skip(1))
      if (a.GetNum(f) == number) return true;
    return false;
  }

  std::unique_ptr<Context> ctx_;
  TableData velt_;
};

TEST_F(Expressions, JournalColumnsAndOrderKeys) {
  TableData jour = Work("journal.vlt");
  for (std::size_t r = 0; r < jour.rows.size(); ++r) {
    std::string iif = jour.Text(r, "IIF_STR");
    if (iif.empty()) continue;
    for (const Value& v : OnEveryAsset(iif)) EXPECT_TRUE(v.is_char()) << iif;
  }
  TableData index = Work("index.vlt");
  for (std::size_t r = 0; r < index.rows.size(); ++r) {
    const std::string key = index.Text(r, "INDEX_KEY");
    std::vector<Value> keys = OnEveryAsset(key);
    ASSERT_EQ(keys.size(), velt_.rows.size()) << key;
    for (const Value& k : keys) {
      EXPECT_EQ(k.type(), keys[0].type()) << key;
      if (k.is_char()) {
        EXPECT_EQ(k.str().size(), keys[0].str().size())
            << "a key built with str() changes width: " << key;
      }
    }
  }
}

TEST_F(Expressions, DictionaryTextsAndYesNoTexts) {
  for (const char* table : {"account.vlt", "filter.vlt"}) {
    TableData t = Work(table);
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
      const std::string dict = t.Text(r, "DICT_DBF");
      if (dict.empty()) continue;
      WorkArea& d = ctx_->areas().area(8);
      ASSERT_TRUE(d.Use(dict, {.shared = true}).ok()) << dict;
      ctx_->areas().Select(8);
      Value code = ctx_->eval().Eval(t.Text(r, "FIELD_COD"));
      Value text = ctx_->eval().Eval(t.Text(r, "FIELD_SCR"));
      EXPECT_TRUE(code.is_num()) << dict;
      EXPECT_TRUE(text.is_char()) << dict;
      d.Close();
      ctx_->areas().Select(1);
    }
  }
  TableData flt = Work("filter.vlt");
  for (std::size_t r = 0; r < flt.rows.size(); ++r) {
    const std::string field = flt.Text(r, "FIELD_NAME"), iif = flt.Text(r, "IIF_STR");
    if (iif.empty()) continue;
    // The dialog shows the expression with the field replaced by .T. or .F.
    std::string yes = iif, no = iif;
    yes.replace(4, field.size(), ".T.");
    no.replace(4, field.size(), ".F.");
    Value y = ctx_->eval().Eval(yes), n = ctx_->eval().Eval(no);
    ASSERT_TRUE(y.is_char());
    ASSERT_TRUE(n.is_char());
    EXPECT_NE(y.str(), n.str());
    const std::size_t label = flt.Text(r, "NAME_FIELD").size();
    EXPECT_LE(label + std::max(y.str().size(), n.str().size()), 37u) << "fits the selection dialog";
  }
}

TEST_F(Expressions, AStoredSelectionInEveryTermFormSelectsTheAsset) {
  // The terms the selection dialog builds for asset 1001 with every
  // criterion set: character, numeric, date, logical.
  const std::string condition =
      Cp("DIVISION=1.and.SPECIES=1.and.(IN_SERVICE).and.DATE_IN=ctod('12.05.86')"
         ".and.NAME=\"Здание механического цеха     \".and.YEAR_MADE=1985");
  ASSERT_TRUE(GotoAsset(1001));
  Value v = ctx_->eval().Eval(condition);
  ASSERT_TRUE(v.is_bool());
  EXPECT_TRUE(v.log());
  ASSERT_TRUE(GotoAsset(4009));
  EXPECT_FALSE(ctx_->eval().Eval(Cp("(.not.IN_SERVICE).and.SPECIES=1")).log());
  EXPECT_TRUE(ctx_->eval().Eval(Cp("(.not.IN_SERVICE).and.SPECIES=4")).log());
  EXPECT_LE(condition.size(), static_cast<std::size_t>(Work("config.vlt").Field("L_FILTER").width));
}

// The formula text as the calculation hands it over: blanks and line breaks
// out, capitals.
std::string Translate(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ' && c != '\r' && c != '\n')
      out.push_back(static_cast<char>(Cp866Upper(static_cast<unsigned char>(c))));
  return out;
}

// Monthly straight-line depreciation in kopecks: norm x cost / 1200, half a
// kopeck rounded up, never more than the residual value.
int64_t ExpectedKopecks(double norma, double debet, double kredit) {
  const int64_t n = std::llround(norma * 100), d = std::llround(debet * 100),
                k = std::llround(kredit * 100);
  const int64_t monthly = (n * d * 2 + 120000) / 240000;
  const int64_t rest = d - k;
  return rest <= 0 ? 0 : std::min(monthly, rest);
}

class Formulas : public Expressions {
 protected:
  void SetUp() override {
    Expressions::SetUp();
    engine_ = std::make_unique<FormulaEngine>(*ctx_);
    engine_->INITFORMUL();
    engine_->set_error_sink(&sink_);
    come_ = Period("come.vlt");
  }
  void TearDown() override {
    engine_.reset();
    Expressions::TearDown();
  }
  double Evaluate(const std::string& formula) {
    ctx_->areas().Select(1);
    Value v = engine_->FORMULA(Translate(formula));
    EXPECT_FALSE(engine_->TOKENERROR()) << formula;
    return v.num();
  }

  std::unique_ptr<FormulaEngine> engine_;
  RecordingFormulaErrorSink sink_;
  TableData come_;
};

TEST_F(Formulas, PostingFormulaIsMonthlyStraightLineDepreciation) {
  std::string posting;
  for (std::size_t r = 0; r < come_.rows.size(); ++r)
    if (come_.Text(r, "NAME").empty()) posting = come_.Text(r, "SUMMA");
  ASSERT_FALSE(posting.empty());

  // By hand: 18 450 000.00 x 1.2% / 12; 14 800 000.00 x 10% / 12; a
  // personal computer whose residual 9.08 is less than a month's 2 499.47;
  // a lathe fully depreciated; a saw put into service last month.
  struct Case {
    double number, expected;
  };
  for (const Case& c : {Case{1001, 18450.00}, Case{4004, 123333.33}, Case{6002, 9.08},
                        Case{4001, 0}, Case{4011, 4568.75}, Case{2002, 5352.08}}) {
    ASSERT_TRUE(GotoAsset(c.number));
    EXPECT_NEAR(Evaluate(posting), c.expected, 0.001) << "asset " << c.number;
  }
  // And every sample asset against the rule.
  WorkArea& a = ctx_->areas().area(1);
  for (a.GoTop(); !a.Eof(); a.Skip(1)) {
    const double got = Evaluate(posting);
    // An asset on conservation is not depreciated.
    const int64_t want =
        !a.Get(a.FieldIndex("IN_SERVICE")).log()
            ? 0
            : ExpectedKopecks(a.GetNum(a.FieldIndex("NORMA")), a.GetNum(a.FieldIndex("DEBET")),
                              a.GetNum(a.FieldIndex("KREDIT")));
    EXPECT_EQ(std::llround(got * 100), want) << "asset " << a.GetNum(a.FieldIndex("NUMBER"));
  }
  EXPECT_TRUE(sink_.reports.empty());
}

TEST_F(Formulas, CarryOverMovesTheTurnoverIntoTheBalances) {
  ASSERT_TRUE(GotoAsset(1001));
  ctx_->vars().SetPublic("SUMMA", Value::Num(18450.00, 14, 2));
  ctx_->vars().SetPublic("NEW_YEAR", Value::Int(1));  // the switch into January
  const double debet = velt_.Num(static_cast<std::size_t>(velt_.Find("NUMBER", 1001)), "DEBET");
  const double kredit = velt_.Num(static_cast<std::size_t>(velt_.Find("NUMBER", 1001)), "KREDIT");
  bool cost_account_pair = false;
  for (std::size_t r = 0; r < come_.rows.size(); ++r) {
    const std::string name = come_.Text(r, "NAME");
    if (name.empty()) continue;
    const double d = come_.Num(r, "DEBET"), k = come_.Num(r, "KREDIT");
    const double got = Evaluate(come_.Text(r, "SUMMA"));
    SCOPED_TRACE(name + " " + std::to_string(d) + "/" + std::to_string(k));
    // Depreciation charged (Dt cost account, Kt 02) raises KREDIT; a receipt
    // on 01 raises DEBET, a disposal from 01 lowers it.
    if (name == "KREDIT" && k == 2) {
      EXPECT_NEAR(got, kredit + 18450.00, 0.001);
      cost_account_pair = true;
    }
    if (name == "DEBET" && d == 1) {
      EXPECT_NEAR(got, debet + 18450.00, 0.001);
    }
    if (name == "DEBET" && k == 1) {
      EXPECT_NEAR(got, debet - 18450.00, 0.001);
    }
    if (name == "SALDO" || name == "YEARSALDO") {
      EXPECT_NEAR(got, debet - kredit, 0.001);
    }
  }
  EXPECT_TRUE(cost_account_pair);
  // Every cost account of the dictionaries has its carry-over into KREDIT.
  for (const char* dict : {"division.dic", "species.dic"}) {
    TableData t = Period(dict);
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
      bool found = false;
      for (std::size_t c = 0; c < come_.rows.size(); ++c)
        found |= come_.Text(c, "NAME") == "KREDIT" && come_.Num(c, "DEBET") == t.Num(r, "DEBET") &&
                 come_.Num(c, "KREDIT") == t.Num(r, "KREDIT");
      EXPECT_TRUE(found) << dict << " account " << t.Num(r, "DEBET");
    }
  }
  EXPECT_TRUE(sink_.reports.empty());
}

}  // namespace
}  // namespace velt::install_test
