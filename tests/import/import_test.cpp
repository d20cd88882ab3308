// The import on the standard installation: a bad row rejects the whole file
// and is named; the corrected file lands whole and the journal shows it in
// its order; the period in use is refused; a kill -9 at any step leaves the
// register as it was or fully imported.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <sstream>

#include "import_fixture.h"

namespace velt::month_test {
namespace {

using tools::ImportAssets;
using tools::ImportOptions;
using tools::ImportResult;
using tools::ImportStatus;

constexpr int kRows = 1000;
constexpr int kSamples = 32;  // assets of the standard installation

// Asset number of CSV row i: all of 10001..11000, not in order, so that the
// journal's order by number differs from the order of the file.
int NumberOf(int i) { return 10001 + (i * 7919) % kRows; }

std::string Csv(int bad_row = -1) {
  std::ostringstream s;
  // Card labels and field names mixed, as a user's spreadsheet would have them.
  s << "\xEF\xBB\xBFИнвентарный номер;Наименование;DIVISION;SPECIES;Введен в эксплуатацию;NORMA;DEBET;KREDIT;SALDO;MONTHS\n";
  for (int i = 0; i < kRows; ++i) {
    const std::string date = i == bad_row ? "31.02.2020" : "01.03.2020";
    s << NumberOf(i) << ";\"Импорт " << NumberOf(i) << "\";1;1;" << date << ";12;\"12 000,00\";1200;10800;10\n";
  }
  return s.str();
}

TEST_F(ImportTest, OneBadRowInTheMiddleWritesNothingAndIsNamed) {
  const auto before = PeriodFiles();
  ImportResult r = Import(Write(Csv(kRows / 2)));
  EXPECT_EQ(r.status, ImportStatus::kRejected);
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.errors[0].row, kRows / 2 + 2);  // line 1 is the header
  EXPECT_EQ(r.errors[0].column, "Введен в эксплуатацию");
  EXPECT_EQ(r.errors[0].cell, 4);
  EXPECT_NE(r.errors[0].message.find("31.02.2020"), std::string::npos);
  EXPECT_NE(r.errors[0].message.find("ДД.ММ.ГГГГ"), std::string::npos) << "says how to write it";
  EXPECT_TRUE(PeriodFiles() == before) << "period files changed";
}

TEST_F(ImportTest, EveryKindOfFaultIsListedWithRowAndColumn) {
  const auto before = PeriodFiles();
  ImportResult r = Import(Write(
      "NUMBER,NAME,DIVISION,NORMA,IN_SERVICE,DATE_IN,Подразделение (наименование)\n"
      "1001,existing number,1,1,T,,\n"                                         // line 2
      "20001,\"a name far too long for thirty characters\",1,1,T,,\n"          // line 3
      "20002,x,77,1,T,,\n"                                                     // line 4
      "20003,x,1,1.234,T,,\n"                                                  // line 5
      "20003,x,1,1,maybe,2020-13-01,\n"                                        // line 6
      "20004,x\n"                                                              // line 7
      "20005,x,1,1,T,,Сборочный цех\n"                                         // line 8: the name of 2
      "20006,x,2,1,T,,Сборочный цех\n"));                                      // line 9: right
  EXPECT_EQ(r.status, ImportStatus::kRejected);
  std::set<std::tuple<int, std::string>> got;
  for (const auto& e : r.errors) got.insert({e.row, e.column});
  const std::set<std::tuple<int, std::string>> want = {
      {2, "NUMBER"}, {3, "NAME"}, {4, "DIVISION"}, {5, "NORMA"},
      {6, "NUMBER"}, {6, "IN_SERVICE"}, {6, "DATE_IN"}, {7, ""}, {8, "Подразделение (наименование)"}};
  EXPECT_EQ(got, want);
  EXPECT_TRUE(PeriodFiles() == before) << "period files changed";
  // A column named by the field is shown with the card's label.
  for (const auto& e : r.errors)
    if (e.column == "DATE_IN") {
      EXPECT_EQ(e.label, "Введен в эксплуатацию");
    }

  r = Import(Write("NUMBER,COLOUR\n1,red\n"));
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.errors[0].row, 1);
  EXPECT_EQ(r.errors[0].column, "COLOUR");
}

// The empty columns and rows a spreadsheet saves around the table are no
// faults; a value under an empty header is.
TEST_F(ImportTest, EmptyColumnsAndRowsAroundTheTableAreLeftOut) {
  ImportResult r = Import(Write("NUMBER;NAME;;\n20001;Стол;;\n;;;\n20002;Стул;;\n;;;\n"));
  ASSERT_EQ(r.status, ImportStatus::kImported) << Why(r);
  EXPECT_EQ(r.rows, 2);
  r = Import(Write("NUMBER;NAME;;\n20003;Шкаф;;\n20004;Полка;5;\n"));
  ASSERT_EQ(r.status, ImportStatus::kRejected);
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.errors[0].row, 3);
  EXPECT_EQ(r.errors[0].cell, 2);
}

// The corrected file lands whole; the program then shows the assets in the
// order of asset numbers (order 1), not in the order of the file.
TEST_F(ImportTest, CorrectedFileImportsAllRowsAndTheJournalShowsThemInOrder) {
  ImportResult r = Import(Write(Csv()));
  ASSERT_EQ(r.status, ImportStatus::kImported) << Why(r);
  EXPECT_EQ(r.rows, kRows);
  const Table t = ReadWhole(Month("2026.12/velt.dbf"));
  ASSERT_EQ(t.rows.size(), static_cast<std::size_t>(kSamples + kRows));
  const int row = t.Find("NUMBER", NumberOf(7));
  ASSERT_GE(row, 0);
  EXPECT_EQ(t.Num(static_cast<std::size_t>(row), "DEBET"), 12000);
  EXPECT_EQ(t.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(t.Col("DATE_IN"))], "20200301");
  EXPECT_TRUE(Scratch().empty());

  SetConfig("REGIM_SORT", Value::Num(1, 2, 0));
  Copy c;
  c.ThenKeys({key::kCtrlPgDn});
  c.Then([&] {
    // The last asset by number is shown last, the one before it above it.
    EXPECT_TRUE(ScreenHas(c, "Импорт 11000"_cp));
    EXPECT_TRUE(ScreenHas(c, "Импорт 10999"_cp));
    WorkArea& a = c.ctx->areas().area(1);
    EXPECT_EQ(a.Order(), 1);
    const uint32_t saved = a.RecNo();
    std::vector<double> seen;
    const int f = a.FieldIndex("NUMBER");
    for (a.GoTop(); !a.Eof(); a.Skip(1)) seen.push_back(a.GetNum(f));
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kSamples + kRows));
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    a.Goto(saved);
    return kLeave;
  });
  Run(c);
}

TEST_F(ImportTest, ThePeriodOpenInTheProgramIsRefused) {
  const Table before = ReadWhole(Month("2026.12/velt.dbf"));
  const std::string csv = Write(Csv());
  Copy c;
  c.Then([&] {
    // Another process, as a user would start it beside the program.
    const std::string out = (dir / "out.txt").string();
    const int status = std::system((std::string(VELT_IMPORT_TOOL) + " " + dir.string() + " " + csv +
                                    " >" + out + " 2>&1").c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
    EXPECT_NE(Bytes(out).find("работает программа"), std::string::npos) << Bytes(out);
    stdfs::remove(out);
    return kLeave;
  });
  Run(c);
  EXPECT_TRUE(ReadWhole(Month("2026.12/velt.dbf")) == before);
  EXPECT_TRUE(Scratch().empty());
}

// The tool killed (SIGKILL) at each step of the write: the register read by
// dbfread is either the old one or the fully imported one, and a second run
// (whose first act is to clear what the first one left) completes it.
TEST_F(ImportTest, KilledAtAnyStepLeavesTheRegisterBeforeOrFullyImported) {
  const std::string csv = Write(Csv());
  const Table old_table = ReadWhole(Month("2026.12/velt.dbf"));
  const stdfs::path saved = dir.string() + ".saved";
  stdfs::remove_all(saved);
  stdfs::copy(dir / "2026.12", saved);
  for (const char* point : {"checked", "copy", "copied", "appended", "indexed", "commit", "swapped", "kept"}) {
    SCOPED_TRACE(point);
    const std::string cmd = std::string("VELT_IMPORT_KILL_AT=") + point + " " + VELT_IMPORT_TOOL + " " +
                            dir.string() + " " + csv + " >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGKILL))
        << "not killed: " << status;
    const std::string count_cmd = "/usr/bin/python3 -c \"import dbfread,sys; t=dbfread.DBF(sys.argv[1], encoding='cp866'); "
                                  "print(len(list(t)))\" " + Month("2026.12/velt.dbf");
    FILE* p = ::popen(count_cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[64] = {0};
    ASSERT_NE(std::fgets(buf, sizeof buf, p), nullptr);
    ::pclose(p);
    const int n = std::atoi(buf);
    const Table now = ReadWhole(Month("2026.12/velt.dbf"));
    if (n == kSamples) {
      EXPECT_EQ(now, old_table);
    } else {
      EXPECT_EQ(n, kSamples + kRows);
      EXPECT_EQ(now.rows.size(), static_cast<std::size_t>(kSamples + kRows));
    }
    // Run again without the kill: completes, or finds every number taken.
    ImportResult r = Import(csv);
    EXPECT_TRUE(n == kSamples ? r.status == ImportStatus::kImported : r.status == ImportStatus::kRejected);
    EXPECT_EQ(ReadWhole(Month("2026.12/velt.dbf")).rows.size(), static_cast<std::size_t>(kSamples + kRows));
    // Back to the old register for the next point.
    // A kill between the swap and the clean-up may leave the old register
    // as replaced.2026.12 (never listed as a month); nothing half-built stays.
    for (const std::string& d : Scratch()) EXPECT_EQ(d.rfind("replaced.2026.12", 0), 0u) << d;
    for (const std::string& d : Scratch()) stdfs::remove_all(dir / d);
    stdfs::remove_all(dir / "2026.12");
    stdfs::copy(saved, dir / "2026.12");
  }
  stdfs::remove_all(saved);
}

}  // namespace
}  // namespace velt::month_test
