// The standard installation with its sample assets, started as the program
// starts, for the reports' tests. The printer is a file (as VELT_LPT1 set to
// a path makes it); the answers to the print questions are scripted.
#pragma once

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/console/printer.h"
#include "tests/reports/print_fixture.h"
#include "tests/support/installed_program.h"

namespace velt::reports_test {

namespace stdfs = std::filesystem;

using Entry = test_support::Posting;

class InstalledReports : public test_support::InstalledProgram {
 public:
  explicit InstalledReports(std::vector<Entry> entries = {},
                            std::function<void(const std::string& work)> prepare = {})
      : InstalledProgram("velt_reports", true,
                         [&](const std::string& work, const std::string& period) {
                           test_support::AppendPostings(period, entries);
                           if (prepare) prepare(work);
                         }) {
    answers.Attach(screen());
    printer_file_ = root() + "/printer.prn";
    ctx().console().printer().SetPort(std::make_unique<PrinterPort>(printer_file_));
    Start();
    ctx().areas().Select(1);
  }
  ~InstalledReports() { answers.ExpectAllUsed(); }

  // What reached the printer file so far (CP866).
  std::string Printed() {
    ctx().console().printer().EndJob();
    std::ifstream in(printer_file_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void SetConfig(const char* field, const Value& v) {
    WorkArea& cfg = ctx().areas().area(9);
    ASSERT_TRUE(cfg.Put(cfg.FieldIndex(field), v).ok());
  }

  Answers answers;

 private:
  std::string printer_file_;
};

}  // namespace velt::reports_test
