/*
 * Sends output through a Printer to each kind of port and compares the bytes that arrive. The
 * port's text picks the sink: empty for lpt1.txt in the given directory, a leading bar for a
 * command, otherwise a path. Tests call EndJob, or let the printer go out of scope, before reading
 * the result.
 */
#include "runtime/console/printer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/platform/cp866.h"

namespace velt {
namespace {

namespace fs = std::filesystem;

class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("velt_printer_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // The default sink appends, so a file left by a broken run would end up in front of the
    // expected text.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Read(const fs::path& p) {
    // Binary, so that carriage returns and form feeds come back unchanged.
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  fs::path dir_;
};

TEST_F(PrinterTest, DefaultSinkAppendsUtf8KeepingControlBytes) {
  {
    Printer p(std::make_unique<PrinterPort>("", dir_.string()));
    EXPECT_EQ(p.PrintByte(static_cast<unsigned char>("Я"_cp[0])), printer_status::kReady);
    EXPECT_TRUE(p.Print("\r\n\f"));
    p.EndJob();
    // A second printer on the same directory continues the file; it has no EndJob and delivers its
    // text when the block ends.
    Printer again(std::make_unique<PrinterPort>("", dir_.string()));
    EXPECT_TRUE(again.Print("ok"));
  }
  EXPECT_EQ(Read(dir_ / "lpt1.txt"), "Я\r\n\fok");
}

TEST_F(PrinterTest, PathSinkGetsRawCp866) {
  fs::path out = dir_ / "raw.prn";
  Printer p(std::make_unique<PrinterPort>(out.string()));
  EXPECT_TRUE(p.Print("Итог"_cp));
  p.EndJob();
  EXPECT_EQ(Read(out), std::string("Итог"_cp));
}

TEST_F(PrinterTest, PipeSinkRunsTheCommand) {
  fs::path out = dir_ / "piped.txt";
  Printer p(std::make_unique<PrinterPort>("|cat > '" + out.string() + "'"));
  EXPECT_TRUE(p.Print("line 1\r\n"));
  EXPECT_TRUE(p.Print("line 2"));
  p.EndJob();  // the command finishes
  EXPECT_EQ(Read(out), "line 1\r\nline 2");
}

TEST_F(PrinterTest, FailuresReportTheIoErrorBit) {
  Printer missing(std::make_unique<PrinterPort>((dir_ / "no" / "such" / "dir").string()));
  EXPECT_EQ(missing.PrintByte('x') & printer_status::kIoError, printer_status::kIoError);
  EXPECT_FALSE(missing.Print("x"));
  EXPECT_EQ(missing.Status(), printer_status::kIoError);
  EXPECT_EQ(missing.pcol(), 0);  // nothing went out

  // Writes to this Linux device fail as on a full disk; systems without it skip the check.
  if (fs::exists("/dev/full")) {
    Printer full(std::make_unique<PrinterPort>("/dev/full"));
    EXPECT_EQ(full.PrintByte('x'), printer_status::kIoError);
  }
  // Early writes may still fit into the pipe's buffer, hence up to 2000 blocks of 4096 bytes.
  Printer closed(std::make_unique<PrinterPort>("|true"));
  bool failed = false;
  // The command exits without reading: writing soon fails instead of killing us.
  for (int i = 0; i < 2000 && !failed; ++i) failed = !closed.Print(std::string(4096, 'x'));
  EXPECT_TRUE(failed);
}

TEST_F(PrinterTest, HeadPositionAndSayAt) {
  fs::path out = dir_ / "say.prn";
  Printer p(std::make_unique<PrinterPort>(out.string()));
  EXPECT_TRUE(p.SayAt(1, 3, "ab"));
  EXPECT_EQ(p.prow(), 1);
  EXPECT_EQ(p.pcol(), 5);
  EXPECT_TRUE(p.SayAt(1, 7, "c"));
  EXPECT_TRUE(p.SayAt(1, 2, "d"));  // left of the head: back to column 0 first
  EXPECT_TRUE(p.SayAt(0, 0, "e"));  // above the head: a new page
  EXPECT_EQ(p.prow(), 0);
  EXPECT_TRUE(p.Eject());
  EXPECT_EQ(p.pcol(), 0);
  p.EndJob();
  // After "ab" the head is at column 5, so two blanks lead to "c" at 7.
  EXPECT_EQ(Read(out), "\r\n   ab  c\r  d\fe\f");
}

}  // namespace
}  // namespace velt
