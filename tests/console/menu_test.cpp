/*
 * Drives Menu and Alert with scripted keys and inspects both the choice they return and the screen
 * they leave. Choices count from 1, and 0 means Esc. Keys given by Stuff are enough when only the
 * result matters. To look at the screen during a wait, a test puts a checkpoint between two
 * PushKey calls: it runs after the first key has been handled and before the next is delivered.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include "runtime/console/key_codes.h"
#include "runtime/platform/cp866.h"
#include "tests/console/console_fixture.h"

namespace velt {
namespace {

// The question of the dialogs: " Да " and " Нет " on row 13, no messages.
struct YesNo : ConsoleFixture {
  YesNo() {
    console->SetColor("w/rb,gr+/gr");
    console->SetMenuWrap(true);
    console->SetMessageRow(24, true);
  }
  // The first prompt fills columns 34 to 37 and the second starts at 39, so one blank column lies
  // between them. Empty messages leave row 24 out of these cases.
  int Run(int start) {
    return console->Menu(
        {{13, 34, std::string(" Да "_cp), {}}, {13, 39, std::string(" Нет "_cp), {}}}, start);
  }
};

// Enter, PgUp, PgDn and a matching letter all end the menu, and the arrows, Home and End only move
// the bar. The Cyrillic letters are cast to unsigned char because a CP866 byte above 127 turns
// negative where char is signed, and would not equal the key code.
TEST(MenuTest, KeysChooseMoveAndWrap) {
  struct Case {
    std::vector<int> keys;
    int start, want;
  } cases[] = {
      {{key::kEnter}, 1, 1},
      {{key::kEnter}, 2, 2},
      {{key::kRight, key::kEnter}, 1, 2},
      {{key::kRight, key::kRight, key::kEnter}, 1, 1},  // wraps to the first
      {{key::kUp, key::kPgDn}, 1, 2},                   // and back to the last
      {{key::kEnd, key::kHome, key::kPgUp}, 1, 1},
      {{'x', key::kLeft, key::kEnter}, 1, 2},           // letters without a prompt are ignored
      {{static_cast<unsigned char>("н"_cp[0])}, 1, 2},  // Cyrillic letter, upper-cased
      {{static_cast<unsigned char>("Д"_cp[0])}, 2, 1},
      {{key::kEsc}, 2, 0},
      {{key::kEnter}, 7, 1},  // a start out of range starts at 1
  };
  for (const Case& c : cases) {
    // A new console for each case, so no unread key or highlight passes to the next one.
    YesNo f;
    f.console->Stuff(c.keys);
    EXPECT_EQ(f.Run(c.start), c.want) << "start " << c.start << " first key " << c.keys[0];
  }
}

TEST(MenuTest, WithoutWrapTheBarStopsAtTheEnds) {
  YesNo f;
  f.console->SetMenuWrap(false);
  f.console->Stuff({key::kLeft, key::kEnter});
  EXPECT_EQ(f.Run(1), 1);
  f.console->Stuff({key::kDown, key::kDown, key::kEnter});
  // The second Down has nowhere to go: with wrap on it would return to prompt 1.
  EXPECT_EQ(f.Run(1), 2);
}

TEST(MenuTest, StuffedEscReturnsAtOnceAndKeepsTheRest) {
  YesNo f;
  f.console->Stuff({key::kEsc, key::kRight, key::kEnter});
  EXPECT_EQ(f.Run(1), 0);
  EXPECT_EQ(f.Run(1), 2);  // the later keys are replayed in order
  // Zero shows that both menus lived on the stuffed keys alone, and that no Esc came from an empty
  // script.
  EXPECT_EQ(f.screen->exhausted_count(), 0);
}

TEST(MenuTest, TheHighlightedPromptAndItsMessageShowWhileWaiting) {
  YesNo f;
  bool checked = false;
  f.screen->PushKey(key::kRight);
  f.screen->PushCheckpoint([&] {
    // While the menu waits on its second prompt.
    EXPECT_EQ(f.screen->TextAt(13, 34, 9), " Да   Нет"_cp);
    // Background in the high four bits, foreground in the low: rb is 5 and w is 7. In gr+/gr the
    // plus adds 8 to 6, giving E over 6.
    EXPECT_EQ(f.screen->AttrAt(13, 34), 0x57);  // standard w/rb
    EXPECT_EQ(f.screen->AttrAt(13, 39), 0x6E);  // enhanced gr+/gr
    // The text has 12 characters, so centring in 80 columns starts it at (80 - 12) / 2 = 34, four
    // blanks after column 30.
    EXPECT_EQ(f.screen->TextAt(24, 30, 20), "    Второй пункт    "_cp);
    checked = true;
  });
  f.screen->PushKey(key::kEnter);
  std::vector<MenuItem> items = {{13, 34, std::string(" Да "_cp), std::string("Первый"_cp)},
                                 {13, 39, std::string(" Нет "_cp), std::string("Второй пункт"_cp)}};
  EXPECT_EQ(f.console->Menu(items, 1), 2);
  // Without this flag a checkpoint that never ran would let the test pass with nothing checked.
  EXPECT_TRUE(checked);
}

TEST(MenuTest, MessagesAreCentredAndTheOldOneIsBlanked) {
  YesNo f;
  std::vector<MenuItem> items = {{2, 2, "A", std::string(10, 'x')}, {3, 2, "B", "yy"}};
  f.console->Stuff({key::kDown, key::kEnter});
  EXPECT_EQ(f.console->Menu(items, 1), 2);
  // The ten x's stood in columns 35 to 44 and "yy" covers just 39 and 40, so leftovers would show
  // on both sides of it.
  EXPECT_EQ(f.Text(24, 30, 20), "         yy         ");
}

TEST(MenuTest, HotKeysRunAndTheMenuGoesOn) {
  YesNo f;
  int runs = 0;
  f.console->SetKey(key::kF1, [&](int) {
    ++runs;
    f.console->Write(0, 0, "help");
  });
  f.console->Stuff({key::kRight, key::kF1, key::kEnter});
  // The result 2 also shows that the bar stayed on the second prompt while the F1 action ran.
  EXPECT_EQ(f.Run(1), 2);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(f.Text(0, 0, 4), "help");
}

TEST(AlertTest, ShowsLinesAndOptionsAndRestoresTheScreen) {
  ConsoleFixture f;
  f.console->SetColor("w+/b");
  f.console->Clear();
  f.console->Write(12, 0, std::string(80, '.'));
  // Taken after the dots are written, so the final comparison needs the covered cells back and not
  // merely a cleared area.
  std::string before = f.console->SaveRect(0, 0, 24, 79);
  bool checked = false;
  f.screen->PushKey(key::kRight);
  f.screen->PushCheckpoint([&] {
    std::string all;
    for (int r = 0; r < 25; ++r) all += f.screen->RowText(r) + "\n";
    EXPECT_NE(all.find("Ошибка открытия"_cp), std::string::npos);
    EXPECT_NE(all.find("velt.dbf"), std::string::npos);
    std::size_t at = all.find(" Повторить "_cp);
    ASSERT_NE(at, std::string::npos);
    // Each row adds 80 characters and a line feed to the joined text, so dividing the offset by 81
    // gives the row and the remainder the column. This works because a CP866 character is one
    // byte.
    int row = static_cast<int>(at / 81), col = static_cast<int>(at % 81);
    EXPECT_EQ(f.screen->AttrAt(row, col), 0x1F);      // highlighted option
    EXPECT_EQ(f.screen->AttrAt(row, col - 3), 0x4F);  // the box
    EXPECT_EQ(f.screen->cursor_shape(), 0);
    checked = true;
  });
  f.screen->PushKey(key::kEnter);
  int choice = f.console->Alert("Ошибка открытия;velt.dbf"_cp,
                                {std::string("Прервать"_cp), std::string("Повторить"_cp)});
  EXPECT_EQ(choice, 2);
  EXPECT_TRUE(checked);
  EXPECT_EQ(f.console->SaveRect(0, 0, 24, 79), before);
  EXPECT_EQ(f.console->color().standard, 0x1F);
  // The cursor was hidden during the alert and has its former shape again.
  EXPECT_EQ(f.console->cursor(), 1);
}

TEST(AlertTest, EscGivesZeroAndLettersChoose) {
  ConsoleFixture f;
  f.console->Stuff({key::kEsc});
  EXPECT_EQ(f.console->Alert("x", {"Quit", "Retry"}), 0);
  f.console->Stuff({'r'});
  EXPECT_EQ(f.console->Alert("x", {"Quit", "Retry"}), 2);
  f.console->Stuff({key::kEnter});
  // With no options given, Enter still answers 1, which differs from the 0 of Esc.
  EXPECT_EQ(f.console->Alert("no options", {}), 1);
}

// A long message (the header-count warning with a deep path) is wrapped at
// blanks inside the box, a word longer than a line is split: read row by row,
// the box gives back every character but the blanks it broke at and the ';'
// that separate its lines.
TEST(AlertTest, LongMessagesWrapWhole) {
  // The blanks lost at line breaks cannot be told from the others afterwards, so both sides are
  // compared with none.
  auto no_blanks = [](std::string t) {
    std::erase_if(t, [](char ch) { return ch == ' ' || ch == ';'; });
    return t;
  };
  // 15 + 70 + 17 = 102 characters without a blank: more than one line of 74 holds, so the path has
  // to be split.
  const std::string path = "/home/user/buh/" + std::string(70, 'p') + "/1996.03/velt.dbf";
  struct Case {
    std::string message;
    std::size_t text_rows;
  } cases[] = {
      {std::string("Предупреждение DBFNTX/0  Число записей в заголовке (33) не совпадает "
                   "с длиной файла (32): "_cp) + path, 4},
      {std::string(200, 'x'), 3},
      {std::string("Ошибка;"_cp) + std::string(150, 'y') + " " + std::string("конец"_cp), 4},
  };
  for (const auto& c : cases) {
    ConsoleFixture f;
    std::vector<std::string> rows;
    f.screen->PushCheckpoint([&] {
      for (int r = 0; r < 25; ++r) {
        std::string t = f.screen->RowText(r);
        // B3 is the vertical line of CP866. Rows with fewer than two of them are outside the box
        // or are its edges, and are skipped.
        std::size_t l = t.find('\xB3'), rr = t.rfind('\xB3');
        if (l == std::string::npos || rr == l) continue;
        std::string in = t.substr(l + 1, rr - l - 1);
        std::size_t a = in.find_first_not_of(' '), b = in.find_last_not_of(' ');
        if (a != std::string::npos) rows.push_back(in.substr(a, b - a + 1));
      }
    });
    f.screen->PushKey(key::kEnter);
    EXPECT_EQ(f.console->Alert(c.message, {"Ok"}), 1);
    // Must be an ASSERT: back and pop_back below are undefined on an empty vector. The extra row
    // is that of the option; 200 x's, for example, need 74 + 74 + 52, three text rows.
    ASSERT_EQ(rows.size(), c.text_rows + 1) << c.message;
    EXPECT_EQ(rows.back(), "Ok");  // the option row comes last
    rows.pop_back();
    std::string joined;
    for (const auto& r : rows) {
      EXPECT_LE(r.size(), 74u);
      joined += r;
    }
    EXPECT_EQ(no_blanks(joined), no_blanks(c.message));
  }
}

}  // namespace
}  // namespace velt
