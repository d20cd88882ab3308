// The standard installation written once per test program into a temporary
// directory; the tests only read it.
#pragma once

#include <gtest/gtest.h>

#include "tests/install/install_fixture.h"

namespace velt::install_test {

class InstallationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new std::string(MakeTempDir("installation"));
    ToolRun r = RunTool("--period 2026.12 '" + *dir_ + "/inst'", *dir_);
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    stdfs::remove_all(*dir_, ec);
    delete dir_;
    dir_ = nullptr;
  }
  static std::string Work() { return *dir_ + "/inst"; }
  static std::string Period() { return *dir_ + "/inst/2026.12"; }
  static TableData Work(const std::string& name) { return ReadTable(Work() + "/" + name); }
  static TableData Period(const std::string& name) { return ReadTable(Period() + "/" + name); }

  static inline std::string* dir_ = nullptr;
};

}  // namespace velt::install_test
