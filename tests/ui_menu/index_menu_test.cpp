// The box of " Индекс ": the orders with "√" on the one in force, choosing an
// order (the journal's and the stored one), rebuilding every index, and a
// configuration with more orders than the screen holds.
#include <algorithm>

#include "cards/menu_index.h"
#include "menu_fixture.h"
#include "runtime/console/key_codes.h"
#include "ui/menu/drop_down.h"

namespace velt::menu_test {
namespace {

const Keys kLeave = {key::kEsc, key::kEnter};
const Keys kOpenIndexBox = {key::kF10, key::kRight, key::kRight, key::kEnter};
const Keys kOpenLastBox = {key::kF10, key::kEnter};  // the bar opens on the title used last
constexpr int kCol = 30;                             // the box's first inner column

class IndexMenuTest : public ::testing::Test {
 protected:
  Installation inst;
};

bool Lit(Program& r, int row) { return r.Attr(row, kCol) == r.Enhanced("CMENU"); }

// The names the journal shows on its rows 3..21 (the column after the mark
// and the number).
std::vector<std::string> ShownNames(Program& r) {
  std::vector<std::string> names;
  for (int row = 3; row <= 21; ++row) {
    const std::string text = r.Row(row);
    const std::size_t number = text.find('\xB3');
    if (number == std::string::npos) continue;
    const std::size_t a = text.find('\xB3', number + 1), b = text.find('\xB3', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    names.push_back(text.substr(a + 1, b - a - 1));
  }
  return names;
}

int StoredOrder(Program& r) {
  WorkArea& cfg = r.ctx().areas().area(9);
  return static_cast<int>(cfg.GetNum(cfg.FieldIndex("REGIM_SORT")));
}

TEST_F(IndexMenuTest, OrdersRebuildAndTheStoredOrder) {
  {
    Program r;
    r.ThenKeys("journal", kOpenIndexBox);
    r.Then("box, grown to hold the four orders", [&] {
      EXPECT_EQ(r.Text(3, kCol, 22), " Сортировать все ...  "_cp);
      EXPECT_EQ(r.Text(4, kCol - 1, 24), "█──────────────────────█"_cp);
      EXPECT_EQ(r.Text(5, kCol, 22), " √ поступлению        "_cp);
      EXPECT_EQ(r.Text(6, kCol, 22), " - инв. номеру        "_cp);
      EXPECT_EQ(r.Text(7, kCol, 22), " - наименованию       "_cp);
      EXPECT_EQ(r.Text(9, kCol, 22), " - виду ОС            "_cp);
      EXPECT_EQ(r.Text(10, kCol - 1, 24), "█▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄█"_cp);
      EXPECT_EQ(r.Attr(11, kCol + 1), 0x07);  // the shadow under the grown box
      EXPECT_TRUE(Lit(r, 3));
      return Keys{key::kDown, key::kDown, key::kDown, key::kEnter};
    });
    r.Then("journal by name", [&] {
      EXPECT_EQ(r.ctx().areas().area(1).Order(), 2);
      EXPECT_EQ(StoredOrder(r), 2);
      // The rows were read anew in the new order.
      const std::vector<std::string> names = ShownNames(r);
      EXPECT_EQ(names.size(), 19u);
      EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << r.screen().ScreenUtf8();
      EXPECT_EQ(r.Number("LEVEL2_3"), 4);
      EXPECT_EQ(r.Number("LEVEL1"), 3);
      EXPECT_EQ(r.Text(3, kCol, 22).find("Сортировать"_cp), std::string::npos);  // menu closed
      return kOpenLastBox;
    });
    r.Then("the order in force marked", [&] {
      EXPECT_EQ(r.Text(5, kCol, 22), " - поступлению        "_cp);
      EXPECT_EQ(r.Text(7, kCol, 22), " √ наименованию       "_cp);
      EXPECT_TRUE(Lit(r, 7));
      r.screen().frames.clear();
      return Keys{key::kHome, key::kEnter};
    });
    r.Then("every index rebuilt, the stored order kept", [&] {
      EXPECT_TRUE(r.Showed("Сортирую..."_cp));
      EXPECT_TRUE(r.Showed("veltname.ntx"));
      EXPECT_TRUE(r.Showed("oborot.ntx"));
      EXPECT_EQ(r.ctx().areas().area(1).Order(), 2);
      EXPECT_EQ(r.ctx().areas().area(1).IndexCount(), 4);
      EXPECT_EQ(r.Number("LEVEL2_3"), 1);
      return kLeave;
    });
    r.Go();
    EXPECT_TRUE(r.errors.empty());
  }
  // The order chosen is the journal's at the next start; " поступлению" is 0.
  Program r;
  r.Then("journal by name again", [&] {
    EXPECT_EQ(r.ctx().areas().area(1).Order(), 2);
    return kOpenIndexBox;
  });
  r.Then("box on the rebuild item", [&] {
    EXPECT_TRUE(Lit(r, 3));  // the menu memory lasts for the run only
    return Keys{key::kDown, key::kEnter};
  });
  r.Then("journal in entry order", [&] {
    EXPECT_EQ(r.ctx().areas().area(1).Order(), 0);
    EXPECT_EQ(StoredOrder(r), 0);
    return kLeave;
  });
  r.Go();
}

// More orders than rows down to the screen's bottom: the box reaches the row
// above the last and its lines scroll under the highlight.
TEST_F(IndexMenuTest, ManyOrdersScrollInABoxDownToTheScreenBottom) {
  constexpr int kExtra = 22;  // 26 orders: 29 lines, 20 rows
  for (int i = 1; i <= kExtra; ++i) {
    char prompt[32];
    std::snprintf(prompt, sizeof prompt, " order %-13d", i);
    inst.AddOrder(prompt, "extra" + std::to_string(i) + ".ntx", "NUMBER");
  }
  constexpr int kRight = 52;  // the box's right side
  Program r;
  r.ThenKeys("journal", kOpenIndexBox);
  r.Then("the first twenty lines", [&] {
    EXPECT_EQ(r.Text(23, kCol - 1, 24), "█▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄█"_cp);
    EXPECT_EQ(r.Attr(24, kCol + 1), 0x07);  // the shadow on the last row
    EXPECT_EQ(r.Text(3, kCol, 22), " Сортировать все ...  "_cp);
    EXPECT_EQ(r.Text(22, kCol, 22), " - order 13           "_cp);
    EXPECT_EQ(r.Text(3, kRight, 1), "█"_cp);
    EXPECT_EQ(r.Text(22, kRight, 1), "▼"_cp);
    EXPECT_TRUE(Lit(r, 3));
    return Keys{key::kEnd};
  });
  r.Then("scrolled to the last order", [&] {
    EXPECT_EQ(r.Text(22, kCol, 22), " - order 22           "_cp);
    EXPECT_TRUE(Lit(r, 22));
    EXPECT_EQ(r.Text(3, kCol, 22), " - order 3            "_cp);
    EXPECT_EQ(r.Text(3, kRight, 1), "▲"_cp);
    EXPECT_EQ(r.Text(22, kRight, 1), "█"_cp);
    return Keys{key::kDown};
  });
  r.Then("wrapped to the first line", [&] {
    EXPECT_EQ(r.Text(3, kCol, 22), " Сортировать все ...  "_cp);
    EXPECT_TRUE(Lit(r, 3));
    return Keys{key::kUp, key::kUp, key::kEnter};
  });
  r.Then("the last order but one chosen", [&] {
    EXPECT_EQ(StoredOrder(r), 25);
    EXPECT_EQ(r.Number("LEVEL2_3"), 27);
    return kOpenLastBox;
  });
  r.Then("box again on the chosen order", [&] {
    EXPECT_TRUE(Lit(r, 22));  // brought into view at the bottom
    EXPECT_EQ(r.Text(22, kCol, 22), " √ order 21           "_cp);
    EXPECT_EQ(r.Text(22, kRight, 1), "▼"_cp);
    return Keys{key::kEsc, key::kEsc};
  });
  r.ThenKeys("leave", kLeave);
  r.Go();
}

TEST(DropDownGrowth, BottomRow) {
  struct Case {
    int y1, y2, lines, y_max, bottom;
  } cases[] = {
      {2, 8, 5, 24, 8},     // fits: the box's own size
      {2, 8, 3, 24, 8},     // fewer lines: never shrinks
      {2, 8, 7, 24, 10},    // grows to hold the lines
      {2, 8, 21, 24, 23},   // exactly to the row above the last
      {2, 8, 40, 24, 23},   // no further: the lines scroll
      {2, 23, 40, 24, 23},  // already there
  };
  for (const Case& c : cases)
    EXPECT_EQ(GrownBottom(c.y1, c.y2, c.lines, c.y_max), c.bottom)
        << c.y1 << " " << c.y2 << " " << c.lines;
}

}  // namespace
}  // namespace velt::menu_test
