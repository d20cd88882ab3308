// The register the export writes comes back whole: the sample installation
// exported to CSV by velt_export, the assets imported into an empty
// installation, and every field of every asset compared (names beside the
// dictionary codes checked, not stored; memo texts whole).
#include <sys/wait.h>

#include <cstdlib>

#include "import_fixture.h"
#include "tools/import/csv_reader.h"
#include "tools/install/installer.h"

namespace velt::month_test {
namespace {

using tools::ImportResult;
using tools::ImportStatus;

TEST_F(ImportTest, TheExportedRegisterImportsBackFieldForField) {
  const stdfs::path csv_dir = dir / "exported";
  const std::string cmd = std::string(VELT_EXPORT_TOOL) + " " + dir.string() + " --csv " + csv_dir.string() +
                          " >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
  const std::string csv = (csv_dir / "assets.csv").string();
  ASSERT_NE(Bytes(csv).find("(наименование)"), std::string::npos) << "the export writes the names beside the codes";

  // Both forms of the export's CSV: commas without a byte-order mark, and
  // semicolons after one; the file as written is one of them.
  const tools::CsvData parsed = tools::ParseCsv(Bytes(csv));
  ASSERT_EQ(parsed.error, "");
  auto rewritten = [&](char sep, bool bom) {
    std::string out = bom ? "\xEF\xBB\xBF" : "";
    for (const tools::CsvRow& row : parsed.rows) {
      for (std::size_t c = 0; c < row.cells.size(); ++c) {
        std::string cell = Cp866ToUtf8(row.cells[c]), quoted = "\"";
        for (char ch : cell) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        out += (c ? std::string(1, sep) : "") + quoted + "\"";
      }
      out += "\r\n";
    }
    return Write(out, std::string("assets_") + sep + ".csv");
  };
  const auto want = Register((period / "velt.dbf").string());
  ASSERT_GT(want.size(), 10u);
  int form = 0;
  for (const std::string& file : {csv, rewritten(',', false), rewritten(';', true)}) {
    SCOPED_TRACE(file);
    const stdfs::path empty = dir / ("empty" + std::to_string(++form));
    install::InstallOptions opt;
    opt.sources = VELT_INSTALL_SOURCES;
    opt.target = empty.string();
    opt.samples = false;
    install::InstallResult installed;
    ASSERT_TRUE(install::Install(opt, &installed).ok());
    const std::string target = (empty / installed.period / "velt.dbf").string();
    ASSERT_TRUE(Register(target).empty());

    const ImportResult r = Import(file, empty);
    ASSERT_EQ(r.status, ImportStatus::kImported) << Why(r);
    EXPECT_EQ(r.rows, static_cast<int>(want.size()));
    const auto got = Register(target);
    ASSERT_EQ(got.size(), want.size());
    bool a_note = false;
    for (const auto& [number, rec] : want) {
      SCOPED_TRACE(number);
      ASSERT_EQ(got.count(number), 1u);
      for (const auto& [field, value] : rec) EXPECT_EQ(got.at(number).at(field), value) << field;
      a_note = a_note || (rec.count("NOTES") && !rec.at("NOTES").empty());
    }
    EXPECT_TRUE(a_note) << "a sample with a note, so that memo texts are compared";
  }
}

}  // namespace
}  // namespace velt::month_test
