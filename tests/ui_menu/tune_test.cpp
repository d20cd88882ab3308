// The settings dialog on F9: its window, the five items, edits in place in
// "config.vlt" that outlive the run, and the calculation dictionary switch,
// which lasts for the run and makes the monthly calculation post by division.
#include "core/tune.h"

#include <fstream>
#include <iterator>

#include "menu_fixture.h"
#include "runtime/console/key_codes.h"

namespace velt::menu_test {
namespace {

const Keys kLeave = {key::kEsc, key::kEnter};

// The window of F9 on 80x25: rows 6..18, columns 19..59; prompts at column
// 21 on rows 8, 10, 12, 14, 16.
constexpr int kPromptCol = 21;
constexpr int kRow[6] = {0, 8, 10, 12, 14, 16};

class TuneTest : public ::testing::Test {
 protected:
  Installation inst;

  // The text of a field of the configuration record as it stands in the file
  // while the program holds the table (laid out by the program's own area 9).
  std::string OnDisk(Program& r, const std::string& field) {
    std::ifstream in(inst.dir() / "config.vlt", std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    WorkArea& cfg = r.ctx().areas().area(9);
    const std::size_t header = static_cast<unsigned char>(data.at(8)) |
                               static_cast<std::size_t>(static_cast<unsigned char>(data.at(9)))
                                   << 8;
    std::size_t offset = header + 1;  // the deleted flag
    const int f = cfg.FieldIndex(field);
    for (int i = 0; i < f; ++i) offset += static_cast<std::size_t>(cfg.Field(i).width);
    return data.substr(offset, static_cast<std::size_t>(cfg.Field(f).width));
  }
  struct Posting {
    int number, debet, kredit;
    double summa;
    friend bool operator==(const Posting&, const Posting&) = default;
  };
  std::vector<Posting> Postings() {
    std::vector<Posting> out;
    inst.WithTable((inst.period() / "oborot.dbf").string(), [&](WorkArea& a) {
      for (uint32_t r = 1; r <= a.RecCount(); ++r) {
        EXPECT_TRUE(a.Goto(r).ok());
        if (a.Deleted()) continue;
        out.push_back({static_cast<int>(a.GetNum(a.FieldIndex("NUMBER"))),
                       static_cast<int>(a.GetNum(a.FieldIndex("DEBET"))),
                       static_cast<int>(a.GetNum(a.FieldIndex("KREDIT"))),
                       a.GetNum(a.FieldIndex("SUMMA"))});
      }
    });
    return out;
  }
};

std::string Grid(Program& r) {
  std::string out;
  for (int row = 0; row < kScreenRows; ++row)
    for (int col = 0; col < kScreenCols; ++col) {
      out += static_cast<char>(r.screen().CharAt(row, col));
      out += static_cast<char>(r.Attr(row, col));
    }
  return out;
}

std::string Var(Program& r, std::string_view name) { return r.ctx().vars().Find(name)->str(); }

// The window and its values; item 5 and item 3 alternate their values; Esc
// puts the journal back unchanged. The form-feed flag persists into the next
// run, the calculation dictionary starts again by species.
TEST_F(TuneTest, DialogSwitchesAndWhatOutlivesTheRun) {
  {
    Program r;
    std::string journal;
    r.Then("journal", [&] {
      journal = Grid(r);
      return Keys{key::kF9};
    });
    r.Then("dialog", [&] {
      EXPECT_EQ(r.Text(6, 19, 10), "██████████"_cp);
      EXPECT_EQ(r.Text(6, 29, 19), " Н А С Т Р О Й К А "_cp);
      EXPECT_EQ(r.Attr(6, 29), r.Standard("CL"));
      EXPECT_EQ(r.Text(18, 19, 41), std::string(41, '\xDB'));
      EXPECT_EQ(r.Attr(19, 21), 0x07);  // the shadow
      EXPECT_EQ(r.Text(kRow[1], kPromptCol, 23), "Дебетовый  счет:   1.00"_cp);
      EXPECT_EQ(r.Text(kRow[2], kPromptCol, 23), "Кpедитовый счет:   2.00"_cp);
      EXPECT_EQ(r.Text(kRow[3], kPromptCol, 24), "Pасчет по: ВИДУ ОС      "_cp);
      EXPECT_EQ(r.Text(kRow[4], kPromptCol, 18), "Ширина печати:  79"_cp);
      EXPECT_EQ(r.Text(kRow[5], kPromptCol, 18), "Перевод листа: ДА "_cp);
      EXPECT_EQ(r.Attr(kRow[1], kPromptCol), r.Enhanced("CMENU"));
      EXPECT_EQ(r.Attr(kRow[2], kPromptCol), r.Standard("CMENU"));
      return Keys{key::kUp, key::kEnter};
    });
    // Item 5 three times, then item 3.
    const char* const feeds[] = {"НЕТ", "ДА ", "НЕТ"};
    for (int i = 0; i < 3; ++i) {
      const std::string shown = feeds[i];
      r.Then("feed " + shown, [&r, shown, i, this] {
        EXPECT_EQ(r.Text(kRow[5], 36, 3), Utf8ToCp866(shown));
        EXPECT_EQ(r.Attr(kRow[5], kPromptCol), r.Enhanced("CMENU"));  // still on item 5
        EXPECT_EQ(OnDisk(r, "IS_LIST"), shown == "ДА " ? "T" : "F");  // in the file at once
        return i < 2 ? Keys{key::kEnter} : Keys{key::kUp, key::kUp, key::kEnter};
      });
    }
    r.Then("by division", [&] {
      EXPECT_EQ(r.Text(kRow[3], 32, 13), "ПОДPАЗДЕЛЕHИЮ"_cp);
      EXPECT_EQ(Var(r, "RASHETDIC"), "division.dic");
      EXPECT_EQ(Var(r, "RASHETNTX"), "division.ntx");
      return Keys{key::kEnter};
    });
    r.Then("by species", [&] {
      EXPECT_EQ(r.Text(kRow[3], 32, 13), "ВИДУ ОС      "_cp);
      EXPECT_EQ(Var(r, "RASHETDIC"), "species.dic");
      EXPECT_EQ(Var(r, "RASHETNTX"), "species.ntx");
      return Keys{key::kEnter, key::kEsc};
    });
    r.Then("journal again", [&] {
      EXPECT_EQ(Grid(r), journal);
      EXPECT_EQ(r.screen().cursor_shape(), 0);
      EXPECT_EQ(Var(r, "RASHETDIC"), "division.dic");  // for the rest of the run
      return kLeave;
    });
    r.Go();
    EXPECT_TRUE(r.errors.empty());
  }
  Program r;
  r.ThenKeys("journal after a restart", {key::kF9});
  r.Then("stored state", [&] {
    EXPECT_EQ(r.Text(kRow[5], 36, 3), "НЕТ"_cp);
    EXPECT_EQ(r.Text(kRow[3], 32, 13), "ВИДУ ОС      "_cp);
    EXPECT_EQ(Var(r, "RASHETDIC"), "species.dic");
    return Keys{key::kEsc};
  });
  r.ThenKeys("leave", kLeave);
  r.Go();
}

// Items 1, 2 and 4 edit their fields in place with the fields' own widths;
// Esc leaves a field as it was.
TEST_F(TuneTest, EditsInPlace) {
  Program r;
  r.ThenKeys("journal", {key::kF9, key::kEnter});
  r.Then("editing the debit account", [&] {
    EXPECT_EQ(r.screen().cursor_shape(), 1);
    EXPECT_EQ(r.screen().cursor_row(), kRow[1]);
    EXPECT_EQ(r.screen().cursor_col(), 38);
    return Keys{'2', '0', key::kEnter};
  });
  r.Then("debit stored", [&] {
    EXPECT_EQ(r.screen().cursor_shape(), 0);
    EXPECT_EQ(r.Text(kRow[1], 38, 6), " 20.00");
    EXPECT_EQ(OnDisk(r, "DEBET"), " 20.00");
    return Keys{key::kDown, key::kEnter, '7', key::kEsc};
  });
  r.Then("credit left alone", [&] {
    EXPECT_EQ(r.Text(kRow[2], 38, 6), "  2.00");
    EXPECT_EQ(OnDisk(r, "KREDIT"), "  2.00");
    return Keys{key::kDown, key::kDown, key::kEnter};
  });
  r.Then("editing the line width", [&] {
    EXPECT_EQ(r.screen().cursor_col(), 36);
    return Keys{'1', '3', '2'};  // the field is full: the edit ends
  });
  r.Then("line width stored", [&] {
    EXPECT_EQ(r.Text(kRow[4], 36, 3), "132");
    EXPECT_EQ(OnDisk(r, "LEN_LPT1"), "132");
    return Keys{key::kEsc};
  });
  r.ThenKeys("leave", kLeave);
  r.Go();
  EXPECT_TRUE(r.errors.empty());
}

// The calculation of the first asset (1001: division 1, species 1) posts its
// depreciation to the species' account 25, and after item 3 of the dialog to
// the division's account 20.
TEST_F(TuneTest, CalculationByDivisionAfterTheSwitch) {
  Program r;
  r.ThenKeys("journal", {key::kF4});
  r.Then("calculation question", [&] {
    EXPECT_TRUE(r.ScreenHas("Сделать pачет?"_cp));
    return Keys{key::kEnter};
  });
  r.Then("posted by species", [&] {
    EXPECT_EQ(Postings(), (std::vector<Posting>{{1001, 25, 2, 18450}}));
    return Keys{key::kSpace, key::kF9, key::kDown, key::kDown, key::kEnter, key::kEsc, key::kF4};
  });
  r.Then("calculation question again", [&] {
    EXPECT_TRUE(r.ScreenHas("Сделать pачет?"_cp));
    return Keys{key::kEnter};
  });
  r.Then("posted by division", [&] {
    EXPECT_EQ(Postings(), (std::vector<Posting>{{1001, 25, 2, 18450}, {1001, 20, 2, 18450}}));
    Keys k{key::kSpace};  // "Расчет выполнен" goes
    k.insert(k.end(), kLeave.begin(), kLeave.end());
    return k;
  });
  r.Go();
  EXPECT_TRUE(r.errors.empty());
}

}  // namespace
}  // namespace velt::menu_test
