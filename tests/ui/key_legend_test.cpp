// The key legend of a bottom edge: readable in either colour scheme.
#include "ui/dialogs/key_legend.h"

#include "runtime/console/key_codes.h"
#include "tests/ui/ui_fixture.h"
#include "ui/dialogs/screen_keys.h"

namespace velt {
namespace {

// This Text hides both Text overloads of UiTest, so rows here are read from the live console and
// come back as UTF-8.
class KeyLegendTest : public UiTest {
 protected:
  std::string Text(int row, int col, int len) {
    // The cut is made while the row is still CP866, one byte per cell. After conversion a Cyrillic
    // letter takes two bytes, and the same col and len would split letters.
    return Cp866ToUtf8(GridRowText(con().cells(), row).substr(col, len));
  }
  uint8_t Attr(int row, int col) { return con().At(row, col).attr; }
};

constexpr KeyLegend kKeys[] = {{"Enter", "Ввод"_cp}, {"F2", "Пpоводки"_cp}};

TEST_F(KeyLegendTest, KeysStandApartFromTheirWordsAndEntriesByABlank) {
  struct Scheme {
    const char* name;
    const char* cmenu;
    uint8_t key;  // the attribute of the key names
  };
  // The fifth entry of a colour string is its unselected pair. In the second scheme it equals the
  // standard pair, so the key names have to fall back to the enhanced one to stand out.
  const Scheme schemes[] = {
      {"colour: the unselected pair", "w+/bg+,gr+/n,,,gr+/bg+", ParseColor("w+/bg+,gr+/n,,,gr+/bg+").unselected},
      {"monochrome: the enhanced pair, as unselected is standard", "n/w,w+/n,,,n/w",
       ParseColor("n/w,w+/n,,,n/w").enhanced},
  };
  for (const Scheme& s : schemes) {
    SCOPED_TRACE(s.name);
    ctx->vars().SetPublic("CMENU", Value::Char(s.cmenu));
    const int end = WriteKeyLegend(*ctx, 24, 8, " М Е Н Ю: "_cp, kKeys);
    // The title takes 10 cells, so from column 8 the keys start at 18. Enter ends at 22, its word
    // at 26, the blank is 27 and F2 starts at 28; 10+5+4+1+2+8 gives the 30 cells.
    EXPECT_EQ(Text(24, 8, 30), " М Е Н Ю: EnterВвод F2Пpоводки");
    // The result is the column just past the last word, 38, not the last one written.
    EXPECT_EQ(end, 8 + 30);
    const uint8_t standard = ParseColor(s.cmenu).standard;
    EXPECT_EQ(Attr(24, 18), s.key) << "Enter";
    EXPECT_EQ(Attr(24, 23), standard) << "Ввод";
    EXPECT_EQ(Attr(24, 28), s.key) << "F2";
    // Guards the table of schemes itself: with equal attributes the checks above would pass
    // although keys and words look alike.
    EXPECT_NE(s.key, standard);
  }
}

TEST_F(KeyLegendTest, ScreenLegendTakesF1WhenThereIsRoomAndCloseUpWhenNarrow) {
  ctx->vars().SetPublic("CMENU", Value::Char("w+/bg+,gr+/n,,,gr+/bg+"));
  struct Case {
    int right;
    const char* shown;
  };
  // The posting window's legend from column 10: spaced it ends at 59, with
  // F1 at 68, close up at 56.
  const Case cases[] = {
      {78, " М Е Н Ю: EnterВвод INSСоздать DELУдалить ESCВыход F1Помощь"},
      {62, " М Е Н Ю: EnterВвод INSСоздать DELУдалить ESCВыход"},
      {58, " М Е Н Ю: EnterВводINSСоздатьDELУдалитьESCВыход"},
  };
  for (const Case& c : cases) {
    // Each case is shorter than the one before, so cells left over from a wider legend would break
    // the comparison with trailing blanks.
    con().ClearRect(24, 0, 24, 79);
    WriteScreenLegend(*ctx, KeyScreen::kPostings, 24, 10, c.right);
    // The padding is counted in CP866 bytes, that is in cells. The UTF-8 size is larger, and 70
    // minus it would come out too small. From column 10, 70 cells reach the right edge of the
    // screen.
    EXPECT_EQ(Text(24, 10, 70), std::string(c.shown) + std::string(70 - Utf8ToCp866(c.shown).size(), ' '))
        << c.right;
  }
}

TEST_F(KeyLegendTest, TheCalculatorsLegendIsOneLineOfItsKeys) {
  WriteScreenLegend(*ctx, KeyScreen::kCalculator, 16, 20, 61);
  EXPECT_EQ(Text(16, 20, 41), "F4-Чистить│F8-Буфер│F10-Считать│ESC-Выход");
}

// A screen too low for every key of the help shows them a page at a time.
TEST_F(KeyLegendTest, HelpOnALowScreenPagesThroughItsKeys) {
  ctx->vars().SetPublic("Y_MAX", Value::Int(14));
  ctx->vars().SetPublic("Y_SRM", Value::Int(7));
  // Looks through whole rows, so the test does not depend on where the help is placed or which row
  // a key gets.
  auto shown = [&](std::string_view text) {
    for (int r = 0; r <= 14; ++r)
      if (Text(r, 0, 80).find(text) != std::string::npos) return true;
    return false;
  };
  // Checkpoints and keys are queued here and run in this order only once ShowKeyHelp below starts
  // reading its input.
  At([&](const CellGrid&) {
    EXPECT_TRUE(shown("по карточкам и колонкам"));
    EXPECT_FALSE(shown("эта помощь"));
    EXPECT_TRUE(shown("PgUp PgDn - листать, Esc - возврат"));
  });
  Keys({key::kPgDn});
  At([&](const CellGrid&) {
    EXPECT_FALSE(shown("по карточкам и колонкам"));
    EXPECT_TRUE(shown("эта помощь"));
  });
  Keys({key::kPgUp});
  At([&](const CellGrid&) { EXPECT_TRUE(shown("по карточкам и колонкам")); });
  Keys({key::kEsc});
  ShowKeyHelp(*ctx, KeyScreen::kJournal);
  EXPECT_FALSE(shown("по карточкам и колонкам")) << "the screen is put back";
}

}  // namespace
}  // namespace velt
