// Start-up on the fixture installation: the period directory, its tables and
// indexes, "/A", the command-line word and the second copy.
#include "core/start_up.h"

#include <fstream>
#include <iterator>

#include "core/config.h"
#include "core/period.h"
#include "core_fixture.h"
#include "runtime/console/key_codes.h"

namespace velt {
namespace {

namespace fsys = std::filesystem;

constexpr std::string_view kSorting = "Сортирую..."_cp;
// Every index of the standard installation: the four orders, the postings
// index and the three dictionary indexes.
const std::vector<std::string> kIndexes = {"veltnum.ntx",  "veltname.ntx", "veltdiv.ntx",
                                           "veltkind.ntx", "oborot.ntx",   "balans.ntx",
                                           "division.ntx", "species.ntx"};

std::string Bytes(const fsys::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Leaves the journal at once with Esc and "Да".
void Leave(Copy& c) { c.ThenKeys({key::kEsc, key::kEnter}); }

// The notice of `name` was shown where it belongs on an 80x25 screen.
bool NoticeShown(const Copy& c, const std::string& name) {
  return c.Showed(10, 34, kSorting) && c.Showed(12, static_cast<int>(39 - name.size() / 2.0), name);
}

TEST_F(CoreTest, FirstStartOnAnEmptyPeriodCreatesEverything) {
  Install();
  SetConfig("T_DATE", Value::DateV(Date::FromYmd(2027, 3, 1)));
  Copy c;
  bool journal_empty = false;
  c.Then([&] {
    // Offered the month that has the data; Нет makes the new one.
    EXPECT_NE(c.screen->ScreenUtf8().find("Месяц МАРТ 2027 не создан. Открыть ДЕКАБРЬ 2026?"),
              std::string::npos);
    return std::vector<int>{key::kRight, key::kEnter};
  });
  c.Then([&] {
    journal_empty = c.ctx->areas().area(1).RecCount() == 0;
    for (int r = 3; r <= 21; ++r)
      EXPECT_EQ(c.Text(r, 1, 78).find_first_of("0123456789"), std::string::npos) << "row " << r;
    return std::vector<int>{key::kEsc, key::kEnter};
  });
  VELT_B(*c.ctx, Value::Char(""));

  fsys::path p = dir / "2027.03";
  ASSERT_TRUE(fsys::is_directory(p));
  EXPECT_TRUE(journal_empty);
  for (const char* table : {"velt.dbf", "oborot.dbf", "balans.dic", "division.dic", "species.dic"})
    EXPECT_EQ(RecordCount((p / table).string()), 0u) << table;
  for (const std::string& ntx : kIndexes) {
    EXPECT_TRUE(fsys::exists(p / ntx)) << ntx;
    EXPECT_TRUE(NoticeShown(c, ntx)) << ntx;
  }
  // The first period is left as it was.
  EXPECT_EQ(RecordCount((period / "velt.dbf").string()), 32u);
}

// An index records the table state it was made from: one made stale by a
// change behind the program's back is rebuilt at the next start, with the
// notice, without the rebuild word; the rebuild word builds all of them.
TEST_F(CoreTest, RebuildWordBuildsEveryIndexAgainAStaleOneIsRebuiltAtAnyStart) {
  Install();
  {
    Copy first;
    Leave(first);
    VELT_B(*first.ctx, Value::Char(""));
  }
  // A record added behind the program's back: the indexes are now stale.
  WithTable((period / "velt.dbf").string(), [](WorkArea& a) {
    ASSERT_TRUE(a.AppendBlank().ok());
    ASSERT_TRUE(a.Put(a.FieldIndex("NUMBER"), Value::Num(9999, 6, 0)).ok());
  });
  const std::string stale = Bytes(period / "veltnum.ntx");

  {
    Copy plain;
    Leave(plain);
    VELT_B(*plain.ctx, Value::Char(""));
    for (const char* ntx : {"veltnum.ntx", "veltname.ntx", "veltdiv.ntx", "veltkind.ntx"})
      EXPECT_TRUE(NoticeShown(plain, ntx)) << ntx;
    EXPECT_FALSE(NoticeShown(plain, "oborot.ntx"));  // its table was not touched
    EXPECT_NE(Bytes(period / "veltnum.ntx"), stale);
  }
  {
    Copy rebuild;
    Leave(rebuild);
    VELT_B(*rebuild.ctx, Value::Char("/a"));
    for (const std::string& ntx : kIndexes) EXPECT_TRUE(NoticeShown(rebuild, ntx)) << ntx;
    EXPECT_NE(Bytes(period / "veltnum.ntx"), stale);
  }
}

TEST_F(CoreTest, DictionaryWithoutIndexNameGetsNoIndexAndNoNotice) {
  Install();
  WithTable("diction.vlt", [](WorkArea& a) {
    a.Goto(2);  // division.dic
    ASSERT_TRUE(a.Put(a.FieldIndex("DICT_NTX"), Value::Char("")).ok());
  });
  Copy c;
  Leave(c);
  VELT_B(*c.ctx, Value::Char("/A"));
  EXPECT_FALSE(fsys::exists(period / "division.ntx"));
  EXPECT_FALSE(c.Showed(12, 33, "division.ntx"));
  EXPECT_TRUE(NoticeShown(c, "species.ntx"));
}

// A structure file missing when its table must be made: the error handler
// reports it and "Завершить" ends the run with the tables closed.
TEST_F(CoreTest, MissingStructureFileGoesToTheErrorHandler) {
  Install();
  SetConfig("T_DATE", Value::DateV(Date::FromYmd(2027, 1, 1)));
  fsys::remove(dir / "velt.str");
  Copy c;
  bool alert_named_it = false;
  c.ThenKeys({key::kRight, key::kEnter});  // Нет to the month that has the data
  c.Then([&] {
    for (int r = 0; r < 25; ++r)
      if (c.Text(r, 0, 80).find("velt.str") != std::string::npos) alert_named_it = true;
    return std::vector<int>{key::kEnter};  // the first option: Завершить
  });
  int code = -1;
  try {
    VELT_B(*c.ctx, Value::Char(""));
  } catch (const ProgramExit& e) {
    code = e.code;
  }
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(alert_named_it);
  EXPECT_NE(c.report.str().find("velt.str"), std::string::npos) << c.report.str();
  EXPECT_FALSE(c.ctx->areas().area(9).used());
  EXPECT_FALSE(fsys::exists(dir / "2027.01" / "velt.dbf"));
}

// A file name from a configuration table that leads outside the working
// directory is refused with a message naming it, and the file there is left
// alone (before, an ordinary start replaced it with an index).
TEST_F(CoreTest, AConfiguredNameOutsideTheWorkingDirectoryTouchesNothing) {
  Install();
  // The field holds 12 characters: "../../" and a name of this run.
  const fsys::path victim = dir.parent_path() / ("v" + std::to_string(::getpid() % 100000));
  { std::ofstream(victim) << "user data"; }
  const std::string name = "../../" + victim.filename().string();
  WithTable("index.vlt", [&](WorkArea& a) {
    a.Goto(1);
    ASSERT_TRUE(a.Put(a.FieldIndex("INDEX_NTX"), Value::Char(name)).ok());
  });
  Copy c;
  int alerts = 0;
  auto skip_if_named = [&] {
    for (int r = 0; r < 25; ++r)
      if (c.Text(r, 0, 80).find("Имя файла вне рабочего каталога"_cp) != std::string::npos) {
        ++alerts;
        return std::vector<int>{key::kRight, key::kEnter};  // Пропустить
      }
    return std::vector<int>{key::kEsc, key::kEnter};  // the journal: leave it
  };
  // The name is refused where the index is built and where it is opened.
  c.Then(skip_if_named);
  c.Then(skip_if_named);
  c.Then(skip_if_named);
  VELT_B(*c.ctx, Value::Char("/A"));
  EXPECT_EQ(alerts, 2);
  EXPECT_EQ(Bytes(victim), "user data");
  EXPECT_TRUE(c.stages.empty());
  fsys::remove(victim);
}

TEST(CommandWord, RebuildAndSchemeRules) {
  struct Case {
    const char* word;
    bool adapter;
    bool rebuild;
    bool color;
  } cases[] = {
      {"", true, false, true},      {"", false, false, false},   {"/a/m", true, true, false},
      {"/M/C", true, false, false}, {"X/A", true, false, true},  {"/c", false, false, true},
      {"/A", false, true, false},   {"/ac", false, true, false},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(WantsIndexRebuild(k.word), k.rebuild) << k.word;
    EXPECT_EQ(WantsColor(k.word, k.adapter), k.color) << k.word << " adapter " << k.adapter;
  }
}

TEST_F(CoreTest, MonochromeWordSelectsTheMonochromeScheme) {
  Install();
  Copy c;
  std::string journal_color, card_color;
  c.Then([&] {
    journal_color = c.ctx->vars().Find("C")->str();
    card_color = c.ctx->vars().Find("CINP")->str();
    return std::vector<int>{key::kEsc, key::kEnter};
  });
  VELT_B(*c.ctx, Value::Char("/a/m"));
  EXPECT_EQ(journal_color, "w+/n,n/w,,,n/w");
  EXPECT_EQ(card_color, "w+/n,n/w,,,n/w");
}

TEST_F(CoreTest, PeriodDirectoryFollowsTheWorkingDate) {
  Install();
  SetConfig("T_DATE", Value::DateV(Date::FromYmd(1996, 5, 17)));
  Copy c;
  INITVARS(*c.ctx);
  INITCONFIG(*c.ctx);
  Variables& v = c.ctx->vars();
  v.SetPublic("CUR_PATH", Value::Char(GETDIR(*c.ctx)));
  SetUpPeriodDirectory(*c.ctx);
  EXPECT_EQ(v.Find("BAL_PATH")->str(), dir.string() + "/1996.05");
  EXPECT_EQ(v.Find("USE_PATH")->str(), dir.string() + "/1996.05/");
  EXPECT_TRUE(fsys::is_directory(dir / "1996.05"));
  ASSERT_EQ(c.ctx->areas().search_path().size(), 1u);
  EXPECT_EQ(c.ctx->areas().search_path()[0], dir.string() + "/1996.05");
  // A second set-up on an existing directory is no fault.
  SetUpPeriodDirectory(*c.ctx);
  EXPECT_FALSE(MKDIR(dir.string() + "/1996.05"));
  EXPECT_TRUE(RMDIR(dir.string() + "/1996.05"));
}

// GETDIR names the session's directory: the one it started in, or the one
// a tool named; a later change of the process's directory does not move it.
TEST_F(CoreTest, GetdirIsTheSessionsDirectoryAndEmptyAtTheRoot) {
  Copy c;
  EXPECT_EQ(GETDIR(*c.ctx), dir.string());
  fsys::current_path("/");
  EXPECT_EQ(GETDIR(*c.ctx), dir.string());
  fsys::current_path(dir);
  c.ctx->areas().set_working_dir("/");
  EXPECT_EQ(GETDIR(*c.ctx), "");
  c.ctx->areas().set_working_dir("/elsewhere");
  EXPECT_EQ(c.ctx->EvalText("GETDIR()").str(), "/elsewhere");
}

// Two copies in one working directory: the second cannot have "config.vlt",
// ends with a message naming the directory and touches nothing; the first
// goes on and loses nothing.
TEST_F(CoreTest, SecondCopyInTheSameDirectoryEndsAndTouchesNothing) {
  Install();
  Copy first;
  bool second_ended = false;
  std::string message;
  fsys::file_time_type config_time;
  first.Then([&] {
    config_time = fsys::last_write_time(dir / "config.vlt");
    Copy second;
    try {
      VELT_B(*second.ctx, Value::Char("/A"));
    } catch (const ProgramExit& e) {
      second_ended = e.code == 1;
    }
    message = second.ctx->State<StartupMessage>().text;
    // "/A" would have rebuilt the indexes had the second copy gone on.
    EXPECT_FALSE(second.Showed(10, 34, kSorting));
    EXPECT_EQ(fsys::last_write_time(dir / "config.vlt"), config_time);
    return std::vector<int>{key::kSpace, key::kEsc, key::kEnter};
  });
  VELT_B(*first.ctx, Value::Char(""));

  EXPECT_TRUE(second_ended);
  EXPECT_NE(message.find(dir.string()), std::string::npos) << message;
  EXPECT_NE(message.find("config.vlt"), std::string::npos) << message;
  // Every record of the first copy is there, and the configuration too.
  first.ctx->areas().CloseAll();
  WithTable((period / "velt.dbf").string(), [](WorkArea& a) { EXPECT_EQ(a.RecCount(), 32u); });
  WithTable("config.vlt", [](WorkArea& a) {
    EXPECT_EQ(a.Get(a.FieldIndex("T_DATE")).date(), Date::FromYmd(2026, 12, 1));
  });
}

}  // namespace
}  // namespace velt
