// The first month of a new installation: the current month unless given;
// the sample assets' dates and the working date move with it, so each asset
// keeps its months in service and its figures. Also the tool's help, its
// version, and the sources it finds when installed under a prefix.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>

#include "tests/install/install_fixture.h"

namespace velt::install_test {
namespace {

class InstallPeriodTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = MakeTempDir("install_period"); }
  void TearDown() override {
    std::error_code ec;
    stdfs::remove_all(dir_, ec);
  }
  std::string dir_;
};

// Whole months from the month of `d` to year.month.
int MonthsTo(const Value& d, int year, int month) {
  return (year * 12 + month) - (d.date().year() * 12 + d.date().month());
}

struct PeriodCase {
  const char* period;
  int year, month;
};

TEST_F(InstallPeriodTest, SampleDatesFollowTheFirstMonth) {
  ASSERT_EQ(RunTool("--period 2026.12 '" + dir_ + "/base'", dir_).exit_code, 0);
  const TableData base = ReadTable(dir_ + "/base/2026.12/velt.dbf");
  ASSERT_GE(base.rows.size(), 30u);
  for (const PeriodCase& c : {PeriodCase{"2027.01", 2027, 1}, PeriodCase{"2030.02", 2030, 2},
                              PeriodCase{"2001.03", 2001, 3}, PeriodCase{"2026.12", 2026, 12}}) {
    SCOPED_TRACE(c.period);
    const std::string target = dir_ + "/" + c.period;
    ToolRun r = RunTool(std::string("--period ") + c.period + " '" + target + "'", dir_);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find(c.period), std::string::npos) << r.out;
    const TableData cfg = ReadTable(target + "/config.vlt");
    EXPECT_EQ(cfg.At(0, "T_DATE").date(), Date::FromYmd(c.year, c.month, 1));
    const TableData assets = ReadTable(target + "/" + c.period + "/velt.dbf");
    ASSERT_EQ(assets.rows.size(), base.rows.size());
    for (std::size_t i = 0; i < assets.rows.size(); ++i) {
      SCOPED_TRACE(base.Num(i, "NUMBER"));
      // The months in service the date implies are the ones the sample holds.
      EXPECT_EQ(MonthsTo(assets.At(i, "DATE_IN"), c.year, c.month), assets.Num(i, "MONTHS"));
      for (const char* same : {"NUMBER", "MONTHS", "DEBET", "KREDIT", "SALDO", "ASUMMA", "NORMA"})
        EXPECT_EQ(assets.Num(i, same), base.Num(i, same)) << same;
      EXPECT_EQ(assets.Num(i, "YEAR_MADE") - base.Num(i, "YEAR_MADE"),
                assets.At(i, "DATE_IN").date().year() - base.At(i, "DATE_IN").date().year());
      EXPECT_LE(assets.Num(i, "YEAR_MADE"), assets.At(i, "DATE_IN").date().year());
    }
  }
}

TEST_F(InstallPeriodTest, WithoutAPeriodTheCurrentMonth) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char month[32];
  std::snprintf(month, sizeof month, "%04d.%02d", local.tm_year + 1900, local.tm_mon + 1);
  ToolRun r = RunTool("'" + dir_ + "/inst'", dir_);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(stdfs::exists(dir_ + "/inst/" + month + "/velt.dbf")) << r.out;
}

TEST_F(InstallPeriodTest, AMonthThatIsNoMonthIsRefused) {
  for (const char* bad : {"2026-12", "2026.13", "2026.00", "26.12", "2026.1x"}) {
    ToolRun r = RunTool(std::string("--period ") + bad + " '" + dir_ + "/inst'", dir_);
    EXPECT_EQ(r.exit_code, 2) << bad;
    EXPECT_NE(r.err.find("ГГГГ.ММ"), std::string::npos) << r.err;
  }
  EXPECT_FALSE(stdfs::exists(dir_ + "/inst"));
}

TEST_F(InstallPeriodTest, HelpAndVersionInBothLanguagesWithoutAMachinePath) {
  ToolRun help = RunTool("--help", dir_);
  EXPECT_EQ(help.exit_code, 0);
  for (const char* want : {"Использование", "Usage", "--period", "--sources"})
    EXPECT_NE(help.out.find(want), std::string::npos) << want;
  EXPECT_EQ(help.out.find(VELT_INSTALL_SOURCES_DIR), std::string::npos) << help.out;
  ToolRun version = RunTool("--version", dir_);
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out.rfind("velt_install ", 0), 0u) << version.out;
}

// Installed as PREFIX/bin/velt_install with the sources in
// PREFIX/share/velt/install, the tool reads those: here they are changed
// (printer width 79 -> 132) to tell them from the source tree's.
TEST_F(InstallPeriodTest, InstalledUnderAPrefixItReadsTheSourcesThere) {
  const stdfs::path prefix = dir_ + "/prefix";
  stdfs::create_directories(prefix / "bin");
  stdfs::create_directories(prefix / "share/velt");
  stdfs::copy_file(VELT_INSTALL_TOOL, prefix / "bin/velt_install");
  stdfs::copy(VELT_INSTALL_SOURCES_DIR, prefix / "share/velt/install", stdfs::copy_options::recursive);
  const stdfs::path cfg = prefix / "share/velt/install/work/config.vlt.csv";
  std::stringstream text;
  text << std::ifstream(cfg).rdbuf();
  std::string s = text.str();
  const auto at = s.find(",79,T,");
  ASSERT_NE(at, std::string::npos);
  s.replace(at, 6, ",132,T,");
  std::ofstream(cfg, std::ios::trunc) << s;

  const std::string cmd = "'" + (prefix / "bin/velt_install").string() + "' --period 2026.12 '" + dir_ +
                          "/inst' >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(ReadTable(dir_ + "/inst/config.vlt").Num(0, "LEN_LPT1"), 132);
}

}  // namespace
}  // namespace velt::install_test
