// velt_install: writes the standard installation of the program into a
// directory (see install/README.md).
//
//   velt_install [--no-samples] [--force] [--sources DIR] TARGET
//
// Exit status: 0 written, 1 refused or failed (the reason on stderr),
// 2 wrong command line.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/install/installer.h"

#ifndef VELT_INSTALL_SOURCES
// A build may define this itself; the fallback is a relative path, so it resolves against the
// directory the tool is started from.
#define VELT_INSTALL_SOURCES "install"
#endif

namespace {

// The stream is the caller's choice: stdout when help was asked for, stderr after a wrong command
// line.
void Usage(FILE* out) {
  std::fprintf(out,
               "usage: velt_install [--no-samples] [--force] [--sources DIR] TARGET\n"
               "  Writes the standard installation (configuration tables, structure files and\n"
               "  the first period directory) into TARGET, created when missing.\n"
               "  --no-samples  leave the sample assets out (empty asset table)\n"
               "  --force       overwrite an existing installation in TARGET\n"
               "  --sources DIR read the sources from DIR (default %s)\n",
               VELT_INSTALL_SOURCES);
}

}  // namespace

int main(int argc, char** argv) {
  velt::install::InstallOptions opt;
  opt.sources = VELT_INSTALL_SOURCES;
  // One pass over the words; a repeated --sources keeps the last value. As the final word,
  // --sources has no value to take, falls through to the dash test and is refused as an unknown
  // option.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--no-samples") {
      opt.samples = false;
    } else if (a == "--force") {
      opt.force = true;
    } else if (a == "--sources" && i + 1 < argc) {
      opt.sources = argv[++i];
    } else if (a == "--help" || a == "-h") {
      Usage(stdout);
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "velt_install: unknown option %s\n", a.c_str());
      Usage(stderr);
      return 2;
    } else if (opt.target.empty()) {
      opt.target = a;
    } else {
      std::fprintf(stderr, "velt_install: one target directory only\n");
      return 2;
    }
  }
  // An empty string given as TARGET ends up here too, since it leaves the target empty.
  if (opt.target.empty()) {
    Usage(stderr);
    return 2;
  }
  velt::install::InstallResult result;
  velt::Status s = velt::install::Install(opt, &result);
  if (!s.ok()) {
    const velt::ErrorInfo& e = s.info();
    std::fprintf(stderr, "velt_install: %s", e.description.c_str());
    // The file name is added only when the error comes from a subsystem other than INSTALL.
    if (e.subsystem != "INSTALL" && !e.filename.empty())
      std::fprintf(stderr, " (%s)", e.filename.c_str());
    std::fprintf(stderr, "\n");
    return 1;
  }
  // The two vectors run in parallel, so one index serves both; a negative record count marks a
  // text file, which is listed without a number.
  for (std::size_t i = 0; i < result.written.size(); ++i) {
    if (result.records[i] < 0)
      std::printf("  %-24s text\n", result.written[i].c_str());
    else
      std::printf("  %-24s %4d records\n", result.written[i].c_str(), result.records[i]);
  }
  std::printf("Installation written to %s (first period %s%s).\n", opt.target.c_str(),
              result.period.c_str(), opt.samples ? "" : ", without sample assets");
  return 0;
}
