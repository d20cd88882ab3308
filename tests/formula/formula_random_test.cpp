// Random formulas built from the language's pieces and from what it rejects.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/formula/formula_check.h"
#include "tests/formula/formula_fixture.h"

namespace velt {
namespace {

TEST(FormulaRandomTest, AnyTextLeavesTheEngineClean) {
  FormulaContext f;
  f.OpenAssets(1200);
  f.ctx().vars().SetPublic("Y", Value::Num(0.5, 1));
  const std::vector<std::string> pieces = {"0",
                                           "1",
                                           "2",
                                           "15",
                                           ".5",
                                           "1.2.3",
                                           "0.",
                                           "DEBET",
                                           "NAME",
                                           "Y",
                                           "A",
                                           "B",
                                           "X1",
                                           "Q",
                                           "A=",
                                           "B=",
                                           "X1=",
                                           "DEBET=",
                                           "+",
                                           "-",
                                           "*",
                                           "/",
                                           "^",
                                           "(",
                                           ")",
                                           ",",
                                           ";",
                                           "IIF(",
                                           "CASE(",
                                           "INR(",
                                           "INT(",
                                           "ABS(",
                                           "EXP(",
                                           "LOG(",
                                           "SQR(",
                                           "SQRT(",
                                           "IF(",
                                           "a",
                                           " ",
                                           "=",
                                           "ABCDEFGHIJKL",
                                           std::string(30, '9'),
                                           std::string(1, '\0'),
                                           "\xA0"};
  std::mt19937 rng(20261222);
  std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(0, 60);
  for (int n = 0; n < 20000; ++n) {
    std::string text;
    for (int i = length(rng); i > 0; --i) text += pieces[piece(rng)];
    const std::string broken = CheckFormula(f.ctx(), f.engine(), f.sink(), text);
    ASSERT_EQ(broken, "") << "formula: " << text;
    ASSERT_EQ(CompareTokenMemo(f.ctx(), f.engine(), f.sink(), text), "") << "formula: " << text;
    ASSERT_EQ(CompareCompiled(f.ctx(), f.engine(), f.sink(), text), "") << "formula: " << text;
  }
}

// More texts in turn than the scanner remembers, sharing beginnings, cut by
// a NUL byte or erring at different places: each evaluation must be that of
// a scan of every token.
TEST(FormulaRandomTest, RememberedTokensGiveTheScannedResult) {
  FormulaContext f;
  f.OpenAssets(1200);
  f.ctx().vars().SetPublic("Y", Value::Num(0.5, 1));
  // The lengths 8 and 7 keep the bytes behind the NUL, which a conversion from the bare literal
  // would drop. These texts share the visible start Y=2^Y but differ as strings, which tests how
  // the memo tells texts apart.
  const std::vector<std::string> texts = {
      "Y=2^Y", std::string("Y=2^Y\0+1", 8), std::string("Y=2^Y\0\0", 7), "Y=2^Y+1",
      "DEBET*2", "DEBET*2+", "DEBET*2)", "A=1;A+Y", "A=1;A+Y;", "IIF(Y,1,2)", "IIF(Y,1,2",
      "CASE(Y,1,2,3)", "1.2.3", ".5+.25", std::string(30, '9'), "INR(DEBET/12)/100"};
  std::vector<std::string> scanned;
  // The expected outcomes come from this pass with the memo off; the later passes must reproduce
  // them.
  f.engine().scanner().set_memo(false);
  for (const std::string& t : texts) {
    scanned.push_back(FormulaOutcome(f.ctx(), f.engine(), f.sink(), t, nullptr));
    // Y=2^Y assigns to Y, so it goes back to 0.5 before the next text; otherwise outcomes would
    // depend on the order of evaluation.
    f.ctx().vars().SetPublic("Y", Value::Num(0.5, 1));
  }
  f.engine().scanner().set_memo(true);
  // The first round meets the texts with the memo newly on. In later rounds each text returns
  // after the 15 others have been evaluated.
  for (int round = 0; round < 3; ++round)
    for (std::size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(FormulaOutcome(f.ctx(), f.engine(), f.sink(), texts[i], nullptr), scanned[i])
          << "round " << round << ": " << texts[i];
      f.ctx().vars().SetPublic("Y", Value::Num(0.5, 1));
    }
  // Each text alone, again and again: the memo of one text serves it.
  for (std::size_t i = 0; i < texts.size(); ++i)
    for (int n = 0; n < 3; ++n) {
      EXPECT_EQ(FormulaOutcome(f.ctx(), f.engine(), f.sink(), texts[i], nullptr), scanned[i])
          << texts[i];
      f.ctx().vars().SetPublic("Y", Value::Num(0.5, 1));
    }
}

// The field a remembered name stands for is learnt per open table: texts
// evaluated again after another table was opened in the area (the name at
// another place, of another type, absent) or with an empty area current must
// read what a scan of each token reads.
TEST(FormulaRandomTest, RememberedNamesFollowTheTableOpenInTheArea) {
  FormulaContext f;
  f.OpenAssets(1200);
  Context& ctx = f.ctx();
  WorkAreas& areas = ctx.areas();
  const std::vector<std::vector<FieldDesc>> layouts = {
      {{"DEBET", FieldType::kChar, 10, 0}, {"NORMA", FieldType::kNumeric, 6, 2},
       {"Y", FieldType::kNumeric, 4, 1}},
      {{"KREDIT", FieldType::kNumeric, 8, 3}, {"NORMA", FieldType::kChar, 3, 0},
       {"DEBET", FieldType::kNumeric, 8, 3}, {"A", FieldType::kNumeric, 3, 0}},
  };
  for (std::size_t i = 0; i < layouts.size(); ++i) {
    const std::string file = "t" + std::to_string(i) + ".dbf";
    ASSERT_TRUE(areas.Create(file, layouts[i]).ok());
    ASSERT_TRUE(areas.area(1).Use(file).ok());
    ASSERT_TRUE(areas.area(1).AppendBlank().ok());
    for (int k = 0; k < areas.area(1).FieldCount(); ++k)
      if (areas.area(1).Field(k).type == FieldType::kNumeric) {
        const FieldDesc& d = areas.area(1).Field(k);
        ASSERT_TRUE(areas.area(1).Put(k, Value::Num(k + 1.5, d.width, d.decimals)).ok());
      }
  }
  {
    // A file written elsewhere with two fields of one name: the first counts.
    ASSERT_TRUE(areas.Create("t2.dbf", {{"DEBEX", FieldType::kChar, 5, 0},
                                        {"DEBET", FieldType::kNumeric, 8, 3}})
                    .ok());
    std::fstream io(f.dir() / "t2.dbf", std::ios::in | std::ios::out | std::ios::binary);
    io.seekp(32 + 4);
    io.put('T');
    io.close();
    ASSERT_TRUE(areas.area(1).Use("t2.dbf").ok());
    ASSERT_TRUE(areas.area(1).AppendBlank().ok());
    ASSERT_TRUE(areas.area(1).Put(1, Value::Num(2.5, 8, 3)).ok());
  }
  ctx.vars().SetPublic("Y", Value::Num(0.5, 1));
  ctx.vars().SetPublic("NORMA", Value::Num(7, 0));
  // Fewer texts than the scanner remembers: every one comes back remembered.
  const std::vector<std::string> texts = {"DEBET*2+NORMA", "Y+KREDIT",      "A=NORMA;A+DEBET",
                                          "NAME+1",        "IIF(Y,A,DEBET)", "NORMA/Y"};
  const std::vector<std::string> files = {"velt.dbf", "t0.dbf", "t1.dbf", "t2.dbf"};
  std::mt19937 rng(20270104);
  for (int n = 0; n < 400; ++n) {
    const int state = static_cast<int>(rng() % 5);
    if (state == 4) {
      areas.Select(2);  // nothing open: names are variables only
    } else {
      areas.Select(1);
      ASSERT_TRUE(areas.area(1).Use(files[static_cast<std::size_t>(state)]).ok());
      ASSERT_TRUE(areas.area(1).GoTop().ok());
    }
    const std::string& text = texts[rng() % texts.size()];
    ASSERT_EQ(CompareTokenMemo(ctx, f.engine(), f.sink(), text), "")
        << "formula: " << text << " with " << (state == 4 ? "no table" : files[state]);
  }
  // Of two fields of one name the first is read, here a character field.
  areas.Select(1);
  ASSERT_TRUE(areas.area(1).Use("t2.dbf").ok());
  for (int pass = 0; pass < 2; ++pass) {
    f.engine().FORMULA("DEBET+1");
    EXPECT_TRUE(f.engine().TOKENERROR()) << pass;
  }
  f.sink().reports.clear();
}

}  // namespace
}  // namespace velt
