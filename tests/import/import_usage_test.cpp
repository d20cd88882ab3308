// The tool's usage in Russian and English on --help and --version (exit 0),
// and on a wrong command line (exit 1).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Runs the import tool through a shell and checks its exit status and wording against a table of
// command lines. Tool merges stderr into stdout, so a case does not depend on which stream carries
// the text. The status stays -1 when the pipe cannot be opened or the child does not exit
// normally, and no case expects that value.
struct ToolRun {
  int status = -1;
  std::string out;
};

ToolRun Tool(const std::string& args) {
  ToolRun r;
  FILE* p = ::popen((std::string(VELT_IMPORT_TOOL) + " " + args + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
  // pclose returns a wait status, not the exit code, so it is unpacked before the comparison.
  const int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

TEST(ImportUsage, HelpAndVersionAnswerAndAWrongLineIsRefused) {
  const struct {
    const char* args;
    int status;
    std::vector<const char*> says;
  } cases[] = {
      {"--help", 0, {"Использование: velt_import", "Usage: velt_import", "--encoding"}},
      {"--version", 0, {"velt_import "}},
      {"", 1, {"Использование", "Usage"}},
      {"dir file.csv --encoding koi8", 1, {"--encoding koi8"}},
      {"dir file.csv --colour", 1, {"--colour"}},
  };
  for (const auto& c : cases) {
    const ToolRun r = Tool(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
    for (const char* s : c.says) EXPECT_NE(r.out.find(s), std::string::npos) << c.args << ": " << s << "\n" << r.out;
  }
}

}  // namespace
