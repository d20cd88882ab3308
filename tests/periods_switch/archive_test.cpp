// The " Архив " box on the standard installation: the month list, switching
// to an older month, deleting months, saving to and restoring from drive A.
#include <fstream>

#include "core/journal_keys.h"
#include "month_fixture.h"
#include "periods/switch_probe.h"
#include "ui/hooks/feature_hooks.h"

namespace velt::month_test {
namespace {

constexpr int kBoxKey = key::kF9;  // stands for F10 and the bar title " Архив "

class ArchiveTest : public MonthTest {
 protected:
  void SetUp() override {
    MonthTest::SetUp();
    ::unsetenv("VELT_DRIVE_A");
  }
  // The box as the main menu opens it; the menu's own level takes the second
  // Esc that an action which changed the month stuffs.
  void LinkBox(Copy& c) {
    AddJournalKey(*c.ctx, kBoxKey, [](Context& ctx) {
      FeatureHooks& h = Hooks(ctx);
      ASSERT_TRUE(h.menu_boxes[6]);
      h.menu_boxes[6](ctx, 2, 58, 7, 73);
      if (ctx.console().NextKey() == key::kEsc) ctx.console().InKey();
    });
  }
  void CopyMonth(const stdfs::path& from, const stdfs::path& to) {
    stdfs::create_directories(to);
    stdfs::copy(from, to, stdfs::copy_options::overwrite_existing);
  }
  std::vector<std::string> ListRows(Copy& c) {
    std::vector<std::string> out;
    for (int r = 3; r <= 21; ++r) {
      std::string s = c.Text(r, 32, 15);
      if (s != std::string(15, ' ')) out.push_back(s);
    }
    return out;
  }
};

TEST_F(ArchiveTest, TheListIsSortedByDateWithItsLabelsAndOnlyMonths) {
  for (const char* d : {"2001.11", "1996.03", "1995.12", "1TEST", "replaced.1996.05", ".new.1996.06",
                        "1996.13", "1996.3"})
    stdfs::create_directory(dir / d);
  { std::ofstream(dir / "1996.04") << "a file"; }
  Copy c;
  LinkBox(c);
  c.ThenKeys({kBoxKey});
  c.Then([&] {
    EXPECT_EQ(c.Text(3, 59, 14), " сохранить    "_cp);
    EXPECT_EQ(c.Text(5, 59, 14), " пеpеключить  "_cp);
    return Keys{key::kDown, key::kDown, key::kEnter};
  });
  c.Then([&] {
    EXPECT_EQ(c.Text(2, 31, 17).find(" А Р Х И В "_cp), 3u);
    EXPECT_EQ(ListRows(c), (std::vector<std::string>{std::string(" ДЕКАБРЬ  1995 "_cp), std::string("   МАРТ   1996 "_cp),
                                                     std::string("  HОЯБРЬ  2001 "_cp), std::string(" ДЕКАБРЬ  2026 "_cp)}));
    return Keys{key::kEsc};
  });
  c.Then([&] {
    EXPECT_EQ(c.Text(5, 59, 14), " пеpеключить  "_cp) << "the box stays after Esc in the list";
    return Keys{key::kEsc};
  });
  c.Then([&] { return kLeave; });
  Run(c);
  EXPECT_EQ(StoredDate(), Date::FromYmd(2026, 12, 1));
}

TEST_F(ArchiveTest, SwitchingToAnOlderMonthOpensItAndF8StartsThere) {
  CopyMonth(period, dir / "2026.11");
  Copy c;
  LinkBox(c);
  c.ThenKeys({kBoxKey});
  c.ThenKeys({key::kDown, key::kDown, key::kEnter});
  c.ThenKeys({key::kEnter});  // the oldest: November 2026
  c.Then([&] {
    EXPECT_TRUE(RowHas(c, 0, "HОЯБРЬ 2026г."_cp)) << c.Text(0, 0, 80);
    EXPECT_EQ(c.ctx->vars().Find("BAL_PATH")->str(), Month("2026.11"));
    EXPECT_EQ(c.ctx->vars().Find("LEVEL2_6")->num(), 3);
    return Keys{key::kF8};
  });
  c.Then([&] {
    EXPECT_TRUE(RowHas(c, 1, "HОЯБРЬ  2026 г."_cp)) << c.Text(1, 55, 25);
    return Keys{key::kEsc};
  });
  c.Then([&] { return kLeave; });
  Run(c);
  EXPECT_EQ(StoredDate(), Date::FromYmd(2026, 11, 1));
}

TEST_F(ArchiveTest, DeletingRefusesTheOpenMonthAndRereadsTheList) {
  CopyMonth(period, dir / "1996.03");
  const Table open = ReadWhole(Month("2026.12/velt.dbf"));
  Copy c;
  LinkBox(c);
  c.ThenKeys({kBoxKey});
  c.ThenKeys({key::kEnd, key::kEnter});
  c.ThenKeys({key::kDown, key::kEnter});  // December 2026, the open month
  c.Then([&] {
    EXPECT_TRUE(ScreenHas(c, "Текущий аpхив удалять  H Е Л Ь З Я !!!"_cp));
    return Keys{key::kEnter};
  });
  c.Then([&] {
    EXPECT_EQ(ListRows(c).size(), 2u);
    return Keys{key::kEnter};  // March 1996
  });
  c.Then([&] {
    EXPECT_TRUE(ScreenHas(c, "У д а л и т ь   а p х и в ?"_cp));
    return Keys{key::kLeft, key::kEnter};
  });
  c.Then([&] {
    EXPECT_EQ(ListRows(c), (std::vector<std::string>{std::string(" ДЕКАБРЬ  2026 "_cp)}));
    return Keys{key::kEsc};
  });
  c.ThenKeys({key::kEsc});
  c.Then([&] { return kLeave; });
  Run(c);
  EXPECT_FALSE(stdfs::exists(dir / "1996.03"));
  EXPECT_EQ(ReadWhole(Month("2026.12/velt.dbf")), open);
}

// Saving: the drive gets the month whole, the journal comes back on its
// record; a drive that fills up keeps its earlier copy and says so.
TEST_F(ArchiveTest, SavingToADriveCopiesTheMonthAndAFullDriveChangesNothing) {
  Copy c;
  LinkBox(c);
  uint32_t rec = 0;
  int fails = 0;
  c.ThenKeys({key::kDown, key::kDown, key::kDown, kBoxKey});
  c.ThenKeys({key::kEnter});  // " сохранить    "
  c.ThenKeys({key::kEnter});  // drive A
  c.Then([&] {
    EXPECT_TRUE(ScreenHas(c, "Архив записан на A:"_cp)) << c.screen->ScreenUtf8();
    rec = c.ctx->areas().area(1).RecNo();
    EXPECT_EQ(rec, 4u);
    c.ctx->State<SwitchProbe>().at = [&fails](std::string_view p) { return p == "copy" && ++fails == 3 ? ENOSPC : 0; };
    return Keys{key::kSpace, kBoxKey, key::kEnter, key::kEnter};
  });
  c.Then([&] {
    EXPECT_TRUE(ScreenHas(c, "Архив не сохранен: "_cp));
    EXPECT_FALSE(ScreenHas(c, "Архив записан"_cp));
    return Keys{key::kEnter};
  });
  c.Then([&] {
    EXPECT_EQ(c.ctx->areas().area(1).RecNo(), rec);
    return kLeave;
  });
  // The first save's copy, checked against the month after the run.
  Run(c);
  const stdfs::path saved = dir / "drive_a" / "2026.12";
  ASSERT_TRUE(stdfs::is_directory(saved));
  int files = 0;
  for (const auto& e : stdfs::directory_iterator(period)) {
    if (!e.is_regular_file()) continue;
    ++files;
    std::ifstream a(e.path(), std::ios::binary), b(saved / e.path().filename(), std::ios::binary);
    std::string x((std::istreambuf_iterator<char>(a)), {}), y((std::istreambuf_iterator<char>(b)), {});
    EXPECT_TRUE(x == y) << e.path().filename();
  }
  EXPECT_GT(files, 5);
  for (const auto& e : stdfs::directory_iterator(dir / "drive_a"))
    EXPECT_EQ(e.path().filename(), "2026.12") << "left on the drive";
}

// Saving a month the drive holds already replaces it: the drive keeps one
// copy, the new one, and nothing of the earlier one beside it.
TEST_F(ArchiveTest, SavingAgainLeavesOneCopyOnTheDrive) {
  Copy c;
  LinkBox(c);
  int saves = 0;
  c.ThenKeys({key::kDown, key::kDown, key::kDown, kBoxKey});
  c.ThenKeys({key::kEnter});  // " сохранить    "
  c.ThenKeys({key::kEnter});  // drive A
  c.Then([&] {
    ++saves;
    EXPECT_TRUE(stdfs::is_directory(dir / "drive_a" / "2026.12"));
    return Keys{key::kSpace, kBoxKey, key::kEnter, key::kEnter};  // the notice goes first
  });
  c.Then([&] {
    ++saves;
    EXPECT_TRUE(ScreenHas(c, "Архив записан на A:"_cp));
    return Keys{key::kSpace, key::kEsc, key::kEnter};
  });
  Run(c);
  EXPECT_EQ(saves, 2);
  std::vector<std::string> names;
  for (const auto& e : stdfs::directory_iterator(dir / "drive_a")) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"2026.12"});
}

// Restoring: a month the hard disk lacks is created and opened; over one it
// has, a second question, and the replaced files are kept.
TEST_F(ArchiveTest, RestoringOpensTheMonthAndAsksBeforeReplacingOne) {
  CopyMonth(period, dir / "drive_a" / "2026.10");
  { std::ofstream(dir / "drive_a" / "2026.10" / "from_drive.txt") << "x"; }
  Copy c;
  LinkBox(c);
  c.ThenKeys({kBoxKey});
  c.ThenKeys({key::kDown, key::kEnter});  // " восстановить "
  c.ThenKeys({key::kEnter});              // drive A
  c.Then([&] {
    EXPECT_EQ(ListRows(c), (std::vector<std::string>{std::string(" ОКТЯБРЬ  2026 "_cp)}));
    return Keys{key::kEnter};
  });
  c.Then([&] {
    EXPECT_EQ(c.ctx->vars().Find("BAL_PATH")->str(), Month("2026.10"));
    EXPECT_TRUE(RowHas(c, 0, "ОКТЯБРЬ 2026г."_cp));
    std::ofstream(dir / "2026.10" / "local.txt") << "y";
    return Keys{kBoxKey, key::kEnter, key::kEnter, key::kEnter};
  });
  c.Then([&] {
    EXPECT_TRUE(ScreenHas(c, "Данные месяца ОКТЯБРЬ 2026 будут заменены. Заменить?"_cp));
    return Keys{key::kLeft, key::kEnter};
  });
  c.Then([&] {
    EXPECT_TRUE(ScreenHas(c, "Прежние данные месяца сохранены в replaced.2026.10"_cp));
    return Keys{key::kEnter};
  });
  c.Then([&] { return kLeave; });
  Run(c);
  EXPECT_EQ(StoredDate(), Date::FromYmd(2026, 10, 1));
  EXPECT_TRUE(stdfs::exists(dir / "2026.10" / "from_drive.txt"));
  EXPECT_TRUE(stdfs::exists(dir / "2026.10" / "local.txt")) << "local files the drive lacks stay";
  EXPECT_TRUE(stdfs::exists(dir / "replaced.2026.10" / "local.txt"));
  EXPECT_TRUE(stdfs::exists(dir / "2026.10" / "veltnum.ntx"));
}

}  // namespace
}  // namespace velt::month_test
