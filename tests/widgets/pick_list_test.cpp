// The pick list, and the region restore that every caller wraps it in.
#include "runtime/widgets/pick_list.h"

#include "runtime/console/key_codes.h"
#include "runtime/platform/cp866.h"
#include "tests/widgets/widget_fixture.h"

namespace velt {
namespace {

class PickListTest : public WidgetTest {
 protected:
  PickListTest() {
    con().SetColor("w+/bg,gr+/n");
    for (std::string_view m :
         // The program's names, with the Latin H inside.
         {" ЯHВАРЬ "_cp, "ФЕВРАЛЬ "_cp, "  МАРТ  "_cp, " АПРЕЛЬ "_cp, "  МАЙ   "_cp, "  ИЮHЬ  "_cp,
          "  ИЮЛЬ  "_cp, " АВГУСТ "_cp, "СЕHТЯБРЬ"_cp, "ОКТЯБРЬ "_cp, " HОЯБРЬ "_cp, "ДЕКАБРЬ "_cp})
      months.emplace_back(m);
  }
  int Pick(int start) { return PickList(*ctx, 2, 60, 7, 67, months, start); }  // 6 rows
  std::vector<std::string> months;
};

TEST_F(PickListTest, KeysChoose) {
  struct Case {
    std::vector<int> keys;
    int start, want;
  } cases[] = {
      {{key::kEnter}, 5, 5},
      {{key::kDown, key::kDown, key::kEnter}, 5, 7},
      {{key::kUp, key::kEnter}, 1, 1},  // no wrap at the ends
      {{key::kEnd, key::kEnter}, 1, 12},
      {{key::kPgDn, key::kEnter}, 1, 7},
      {{key::kCtrlPgDn, key::kPgUp, key::kEnter}, 1, 6},
      {{key::kEsc}, 3, 0},
      {{static_cast<unsigned char>("и"_cp[0]), key::kEnter}, 1, 6},  // Cyrillic first letter
      {{static_cast<unsigned char>("и"_cp[0]), static_cast<unsigned char>("И"_cp[0]), key::kEnter},
       1,
       7},
      {{key::kEnter}, 40, 12},  // start clamped
      // Cyrillic Н finds the Latin H it looks like, and Latin h too.
      {{static_cast<unsigned char>("н"_cp[0]), key::kEnter}, 1, 11},
      {{'h', key::kEnter}, 1, 11},
      {{static_cast<unsigned char>("с"_cp[0]), key::kEnter}, 1, 9},
      {{'c', key::kEnter}, 1, 9},  // Latin c, Cyrillic С
  };
  for (const Case& c : cases) {
    Keys(c.keys);
    EXPECT_EQ(Pick(c.start), c.want) << "start " << c.start << " first key " << c.keys[0];
  }
}

TEST_F(PickListTest, TheStartItemIsVisibleAndHighlighted) {
  Check([&] {
    EXPECT_EQ(screen->TextAt(7, 60, 8), "ДЕКАБРЬ "_cp);
    EXPECT_EQ(screen->AttrAt(7, 60), 0x0E);  // enhanced gr+/n
    EXPECT_EQ(screen->AttrAt(6, 60), 0x3F);  // standard w+/bg
    EXPECT_EQ(screen->TextAt(2, 60, 8), "  ИЮЛЬ  "_cp);
  });
  Keys({key::kEsc});
  EXPECT_EQ(Pick(12), 0);
}

TEST_F(PickListTest, AnEmptyListReturnsZeroAtOnce) {
  // No keys are queued, so a list that waited for one would run the script dry and fail.
  EXPECT_EQ(PickList(*ctx, 2, 2, 5, 10, {}, 1), 0);
}

TEST_F(PickListTest, RestoringTheRegionBringsBackTheOldAttributes) {
  con().SetColor("w/b");
  con().ClearRect(0, 0, 24, 79);
  // Saved before the list is drawn. At the restore the current colour is still the list's, so the
  // 0x17 checked below can only come from the image.
  std::string image = con().SaveRect(2, 60, 7, 67);
  con().SetColor("w+/bg,gr+/n");
  Keys({key::kDown, key::kEnter});
  EXPECT_EQ(Pick(1), 2);
  EXPECT_EQ(Attr(3, 60), 0x0E);
  con().RestoreRect(2, 60, 7, 67, image);
  for (int r = 2; r <= 7; ++r)
    for (int c = 60; c <= 67; ++c) {
      EXPECT_EQ(Attr(r, c), 0x17) << r << "," << c;
      EXPECT_EQ(con().At(r, c).ch, ' ');
    }
}

}  // namespace
}  // namespace velt
