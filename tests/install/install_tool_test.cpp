// The installation tool as a command: what it writes with and without the
// sample assets, how it refuses to overwrite, and how faults in the sources
// stop it before anything is written.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "runtime/platform/cp866.h"
#include "runtime/platform/dos_error.h"
#include "tests/install/install_fixture.h"

namespace velt::install_test {
namespace {

// Runs the installation tool in a fresh temporary directory for each test and judges it by exit
// code, stderr and the files it leaves. Target() only names a path and does not create it, so its
// absence afterwards shows that the tool wrote nothing. Run fixes the month and the target, while
// cases that need another command line call RunTool themselves. The parameterised tests below
// reuse the same fixture with a damaged copy of the sources. Exit code 1 is expected for a refusal
// or a fault, 2 for a mistake on the command line.
class InstallToolTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = MakeTempDir("install_tool"); }
  void TearDown() override {
    // With an error code remove_all does not throw on a file it cannot delete, so cleaning up
    // cannot fail a test.
    std::error_code ec;
    stdfs::remove_all(dir_, ec);
  }
  std::string Target() const { return dir_ + "/inst"; }
  // The sample installation's own month, which these cases read.
  ToolRun Run(const std::string& args) {
    // Without --period the tool takes the current month, and the 2026.12 paths read below would
    // not exist.
    return RunTool("--period 2026.12 " + args + " '" + Target() + "'", dir_);
  }

  std::string dir_;
};

TEST_F(InstallToolTest, NoSamplesWritesAnEmptyAssetTableAndEverythingElse) {
  ToolRun r = Run("--no-samples");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  TableData velt = ReadTable(Target() + "/2026.12/velt.dbf");
  EXPECT_TRUE(velt.rows.empty());
  // No rows, but the full structure: the memo field is there, and so is its .dbt file.
  EXPECT_TRUE(velt.Has("NOTES"));
  EXPECT_TRUE(stdfs::exists(Target() + "/2026.12/velt.dbt"));
  EXPECT_FALSE(ReadTable(Target() + "/2026.12/species.dic").rows.empty());
  EXPECT_FALSE(ReadTable(Target() + "/2026.12/come.vlt").rows.empty());
  EXPECT_EQ(ReadTable(Target() + "/config.vlt").rows.size(), 1u);
}

TEST_F(InstallToolTest, ASecondRunRefusesUnlessForced) {
  ASSERT_EQ(Run("").exit_code, 0);
  // The user works: the order changes and an index gets built.
  {
    // The block closes the table before the tool runs again, so the test does not hold config.vlt
    // open while the tool looks at it.
    WorkAreas areas;
    WorkArea& a = areas.area(1);
    ASSERT_TRUE(a.Use(Target() + "/config.vlt").ok());
    ASSERT_TRUE(a.Put(a.FieldIndex("REGIM_SORT"), Value::Num(2, 2, 0)).ok());
    a.Close();
  }
  const std::string ntx = Target() + "/2026.12/veltnum.ntx";
  // Not a real index; only whether the file is still there matters.
  std::ofstream(ntx) << "stale";

  ToolRun again = Run("");
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_NE(again.err.find("уже есть установка"), std::string::npos) << again.err;
  EXPECT_NE(again.err.find("--force"), std::string::npos);
  // The 2 written above and the index file both survive, so the refused run changed neither. The
  // forced run then brings REGIM_SORT back to the 0 of the sources.
  EXPECT_EQ(ReadTable(Target() + "/config.vlt").Num(0, "REGIM_SORT"), 2);
  EXPECT_TRUE(stdfs::exists(ntx));

  ToolRun forced = Run("--force");
  ASSERT_EQ(forced.exit_code, 0) << forced.err;
  EXPECT_EQ(ReadTable(Target() + "/config.vlt").Num(0, "REGIM_SORT"), 0);
  EXPECT_FALSE(stdfs::exists(ntx)) << "an index of the replaced tables must go";
  TableData velt = ReadTable(Target() + "/2026.12/velt.dbf");
  EXPECT_GE(velt.rows.size(), 30u);
  // The note spans two lines, so this also checks that the CR LF inside a memo text arrives
  // intact.
  EXPECT_EQ(velt.At(static_cast<std::size_t>(velt.Find("NUMBER", 4009)), "NOTES").str(),
            Cp("На консервации с 01.03.2025,\r\nприказ N 17 от 25.02.2025."));
}

// There is no config.vlt here, so the tool has to notice the table in the month's directory, name
// it, and stop before it writes a config.vlt of its own.
TEST_F(InstallToolTest, APeriodDirectoryAloneAlsoCountsAsAnInstallation) {
  stdfs::create_directories(Target() + "/2026.12");
  std::ofstream(Target() + "/2026.12/velt.dbf") << "user data";
  ToolRun r = Run("");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("velt.dbf"), std::string::npos) << r.err;
  EXPECT_FALSE(stdfs::exists(Target() + "/config.vlt"));
}

TEST_F(InstallToolTest, ADirectoryThatCannotBeMadeIsSaidInRussian) {
  // A file where the target's folder should be: the system refuses with
  // "Not a directory", which the user reads in Russian first.
  std::ofstream(dir_ + "/file") << "not a folder";
  ToolRun r = RunTool("--period 2026.12 '" + dir_ + "/file/inst'", dir_);
  EXPECT_EQ(r.exit_code, 1);
  // The expected text takes the runtime's own route from errno to DOS code to message, then goes
  // from CP866 to UTF-8 to match stderr. The check below wants it after a colon and followed by an
  // opening parenthesis.
  const std::string russian = Cp866ToUtf8(DosErrorText(DosErrorCode(ENOTDIR)));
  EXPECT_NE(r.err.find("не удалось создать каталог"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(": " + russian + " ("), std::string::npos) << r.err;
}

TEST_F(InstallToolTest, CommandLineMistakes) {
  EXPECT_EQ(RunTool("", dir_).exit_code, 2);
  // Options are not matched loosely: --sample is refused although it resembles --no-samples.
  EXPECT_EQ(Run("--sample").exit_code, 2);
  // Two targets are a mistake too; neither is picked.
  EXPECT_EQ(RunTool("'" + Target() + "' '" + dir_ + "/other'", dir_).exit_code, 2);
  EXPECT_FALSE(stdfs::exists(Target()));
}

// A copy of the real sources with one file changed.
struct SourceFault {
  // Becomes the suffix of the test's name, so it must be unique and made of letters, digits or
  // underscores, as GoogleTest requires.
  const char* name;
  const char* file;     // relative to the sources
  const char* replace;  // text to replace (UTF-8); empty: append `with`
  const char* with;
  const char* message;  // expected in stderr besides the file name
};

class SourceFaultTest : public InstallToolTest,
                        public ::testing::WithParamInterface<SourceFault> {};

TEST_P(SourceFaultTest, StopsBeforeWritingAnything) {
  const SourceFault& c = GetParam();
  const std::string sources = dir_ + "/sources";
  stdfs::copy(VELT_INSTALL_SOURCES_DIR, sources, stdfs::copy_options::recursive);
  const std::string path = sources + "/" + c.file;
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  std::string s = text.str();
  if (*c.replace) {
    auto at = s.find(c.replace);
    // If the sources change and the text is gone, the case fails here instead of running the tool
    // on undamaged sources. Only the first occurrence is replaced.
    ASSERT_NE(at, std::string::npos) << c.replace;
    s.replace(at, std::string(c.replace).size(), c.with);
  } else {
    // Relies on the file ending in a line break; otherwise the added row would run into the last
    // record and cause a different fault.
    s += c.with;
  }
  std::ofstream(path, std::ios::trunc) << s;

  ToolRun r = Run("--sources '" + sources + "'");
  EXPECT_EQ(r.exit_code, 1);
  // The message must name the damaged file, compared without its directory because c.file is
  // relative to the sources.
  EXPECT_NE(r.err.find(stdfs::path(c.file).filename().string()), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  // Holds for faults in both work/ and period/, so the sources must be checked before the target
  // directory is created.
  EXPECT_FALSE(stdfs::exists(Target())) << "nothing may be written";
}

// Each case carries one fault, just past a limit where there is one. 123456789012.00 takes 15
// characters in a field of 14, the heading has 26 letters and spaces for 20, 1.205 has one decimal
// too many, and November has no 31st. The row for division.dic has three cells under a header of
// four.
INSTANTIATE_TEST_SUITE_P(
    Cases, SourceFaultTest,
    ::testing::Values(
        SourceFault{"HeadingTooWide", "work/journal.vlt.csv", "",
                    "NAME,Наименование объекта учета,\n", "не помещается в поле NAME_FIELD C(20)"},
        SourceFault{"AmountTooLarge", "period/velt.dbf.csv", "18450000.00", "123456789012.00",
                    "не помещается в поле DEBET N(14,2)"},
        SourceFault{"TooManyDecimals", "period/velt.dbf.csv", ",1.20,", ",1.205,", "больше десятичных знаков"},
        SourceFault{"BadDate", "work/config.vlt.csv", "01.12.2026", "31.11.2026", "не дата"},
        SourceFault{"UnknownColumn", "period/kinds.dic.csv", "D1,D2,DEBET,KREDIT",
                    "D1,D2,DEBIT,KREDIT", "столбца DEBIT нет среди полей"},
        SourceFault{"NoCp866Code", "period/balans.dic.csv", "", "90,Продажи €\n",
                    "нет в CP866"},
        SourceFault{"WrongCellCount", "period/division.dic.csv", "", "7,Склад,44\n",
                    "в записи ячеек: 3, в заголовке: 4"},
        SourceFault{"BadLogical", "work/config.vlt.csv", ",79,T,", ",79,ДА,", "не логическое"},
        SourceFault{"MissingStructure", "period/oborot.dbf.csv", "@structure oborot.str",
                    "@structure obor.str", "obor.str нет среди исходных"},
        SourceFault{"TemplateNoCp866Code", "work/velt.prn", "", "Итого, €\n",
                    "нет в CP866"},
        SourceFault{"UnterminatedQuote", "work/index.vlt.csv", "\" виду ОС            \"",
                    "\" виду ОС            ", "не закрыта"}),
    [](const ::testing::TestParamInfo<SourceFault>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace velt::install_test
