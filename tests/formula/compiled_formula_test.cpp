// Formulas compiled once and run over records give what the parser gives for
// each record: value, decimals, TOKENERROR, the error window and what became
// of the variable Y.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/formula/formula_check.h"
#include "tests/formula/formula_fixture.h"

namespace velt {
namespace {

// Texts whose path depends on the record: the branches of conditionals, the
// faults of values, names that are variables, targets over memory variables.
const std::vector<std::string> kTexts = {
    "A=INR(DEBET*NORMA/12);IIF(A,0,A/100)",
    "INR(DEBET*0.1)/100",
    "NORMA*2+SPECIES",
    "2^2*3",
    "2^NORMA+1",
    "DEBET/NORMA",
    "DEBET/(NORMA-5)",
    "(NORMA-5)^2",
    "LOG(NORMA-5)+SQRT(NORMA-7)",
    "EXP(NORMA/10)-SQR(DEBET)",
    "IIF(NORMA-5,1/0,2)",
    "IIF(NORMA-5,1,2/0)",
    "CASE(NORMA-5,DEBET,KREDIT)+1",
    "IIF(NORMA-5,IIF(DEBET,1,2),CASE(SPECIES,3,4))*2",
    "IIF(NORMA-5,1,2",
    "IIF(NORMA-5,(1,2)",
    "IIF(NORMA-5,1;2)",
    "CASE(NORMA-5,1,2,3)",
    "Y=Y+1;Y",
    "Y=Y+1;1/(NORMA-5)",
    "Y=NORMA;B=Y*2;Y+B",
    "B=1;B=B+NORMA;B",
    "Q+1",
    "NAME+1",
    "DEBET*2+",
    "2(3)",
    "2A",
    "1;",
    "",
    std::string(60, '(') + "1" + std::string(60, ')'),
    std::string(24, '(') + "1" + std::string(24, ')'),
    "ABS(5-NORMA)*INT(DEBET/7)",
    ".5+.25*NORMA",
};

TEST(CompiledFormulaTest, EachRecordGivesWhatTheParserGives) {
  FormulaContext f;
  f.OpenAssets(1200);
  Context& ctx = f.ctx();
  // NORMA 5 makes the divisions by NORMA-5 faults and the conditionals take
  // their first branch; 7 and 3 the others.
  const double normas[] = {5, 7, 3, 0, 12.5};
  std::vector<CompiledFormula> compiled;
  for (const std::string& t : kTexts) compiled.emplace_back(t);
  for (int round = 0; round < 2; ++round)
    for (double norma : normas) {
      f.SetField("NORMA", norma);
      f.SetField("SPECIES", norma - 5);
      for (std::size_t i = 0; i < kTexts.size(); ++i) {
        ctx.vars().SetPublic("Y", Value::Num(0.5, 1));
        const std::string parsed = FormulaOutcome(ctx, f.engine(), f.sink(), kTexts[i], nullptr);
        ctx.vars().SetPublic("Y", Value::Num(0.5, 1));
        const std::string run =
            FormulaOutcome(ctx, f.engine(), f.sink(), kTexts[i], nullptr, &compiled[i]);
        EXPECT_EQ(run, parsed) << kTexts[i] << " with NORMA " << norma;
        ASSERT_EQ(CheckFormula(ctx, f.engine(), f.sink(), kTexts[i]), "") << kTexts[i];
      }
    }
  // The formulas of a calculation run as programs; texts that always fault
  // are evaluated as text. A character field's name is found by the program
  // and refused at its run, as the parser refuses it.
  for (std::size_t i = 0; i < kTexts.size(); ++i) {
    const std::string& t = kTexts[i];
    const bool as_text = t == "DEBET*2+" || t == "1;" || t.empty() || t == "2(3)" || t == "2A" ||
                         t == "IIF(NORMA-5,1;2)" || t == "IIF(NORMA-5,1,2" ||
                         t == "IIF(NORMA-5,(1,2)" || (t[0] == '(' && t.size() > 100);
    EXPECT_EQ(compiled[i].runs_program(), !as_text) << t;
  }
  f.sink().reports.clear();
}

// One compiled formula follows the table open in the current area: the name
// a field there, a field of another type, or a variable when none is open.
TEST(CompiledFormulaTest, FollowsTheTableOpenInTheArea) {
  FormulaContext f;
  f.OpenAssets(1200);
  Context& ctx = f.ctx();
  WorkAreas& areas = ctx.areas();
  ASSERT_TRUE(areas.Create("t0.dbf", {{"DEBET", FieldType::kChar, 10, 0},
                                      {"NORMA", FieldType::kNumeric, 6, 2}})
                  .ok());
  ASSERT_TRUE(areas.area(1).Use("t0.dbf").ok());
  ASSERT_TRUE(areas.area(1).AppendBlank().ok());
  ASSERT_TRUE(areas.area(1).Put(1, Value::Num(4.5, 6, 2)).ok());
  ctx.vars().SetPublic("DEBET", Value::Num(3, 0));
  ctx.vars().SetPublic("NORMA", Value::Num(9, 0));
  CompiledFormula c("DEBET*2+NORMA");
  struct Case {
    int area;
    const char* file;  // nullptr: nothing opened
    const char* value;  // the outcome's value, or "error"
  };
  const Case cases[] = {{1, "velt.dbf", "2400"}, {1, "t0.dbf", "error"}, {2, nullptr, "15"},
                        {1, "velt.dbf", "2400"}};
  for (const Case& k : cases) {
    areas.Select(k.area);
    if (k.file != nullptr) {
      ASSERT_TRUE(areas.area(1).Use(k.file).ok());
      ASSERT_TRUE(areas.area(1).GoTop().ok());
    }
    const std::string parsed = FormulaOutcome(ctx, f.engine(), f.sink(), c.text(), nullptr);
    EXPECT_EQ(FormulaOutcome(ctx, f.engine(), f.sink(), c.text(), nullptr, &c), parsed)
        << (k.file ? k.file : "no table");
    const Value v = f.engine().FORMULA(c);
    if (std::string(k.value) == "error") {
      EXPECT_TRUE(f.engine().TOKENERROR());
    } else {
      EXPECT_FALSE(f.engine().TOKENERROR());
      EXPECT_EQ(v.num(), std::stod(k.value)) << (k.file ? k.file : "no table");
    }
  }
  f.sink().reports.clear();
}

}  // namespace
}  // namespace velt
