// Runs the installation tool into a temporary directory and reads the
// tables it wrote through the table engine.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/platform/cp866.h"
#include "runtime/table/work_areas.h"

namespace velt::install_test {

namespace stdfs = std::filesystem;

// Supplies the steps an installation test chains together: a unique temporary directory, a run of
// the tool through the shell with both output streams captured, and a read of a written table into
// memory. The tables are copied out as plain values, so checks go on after the engine has closed
// the file. The tool's output goes to fixed file names in the scratch directory, so each run
// overwrites the previous text, which by then sits in the returned result.
inline std::string MakeTempDir(const char* tag) {
  std::string templ =
      (stdfs::temp_directory_path() / (std::string("velt_") + tag + "_XXXXXX")).string();
  return mkdtemp(templ.data());
}

struct ToolRun {
  int exit_code = -1;
  std::string out, err;
};

// Runs velt_install with `args` (already quoted where needed).
inline ToolRun RunTool(const std::string& args, const std::string& scratch) {
  const std::string out = scratch + "/tool.out", err = scratch + "/tool.err";
  std::string cmd =
      std::string("'") + VELT_INSTALL_TOOL + "' " + args + " >'" + out + "' 2>'" + err + "'";
  int rc = std::system(cmd.c_str());
  ToolRun r;
  // A tool ended by a signal has no exit status and gives -1, which matches none of the codes the
  // tests expect.
  r.exit_code = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  auto slurp = [](const std::string& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  r.out = slurp(out);
  r.err = slurp(err);
  return r;
}

// A whole table read into memory.
struct TableData {
  std::vector<FieldDesc> fields;
  std::vector<std::vector<Value>> rows;

  int Col(const std::string& name) const {
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (fields[i].name == name) return static_cast<int>(i);
    // The failure is not fatal, and column 0 lets the calling test go on to report its other
    // mismatches.
    ADD_FAILURE() << "no field " << name;
    return 0;
  }
  const FieldDesc& Field(const std::string& name) const {
    return fields[static_cast<std::size_t>(Col(name))];
  }
  bool Has(const std::string& name) const {
    for (const FieldDesc& f : fields)
      if (f.name == name) return true;
    return false;
  }
  const Value& At(std::size_t row, const std::string& name) const {
    // A Find() result of -1 cast to size_t becomes a huge row number, so at() throws and the test
    // fails instead of reading past the rows.
    return rows.at(row)[static_cast<std::size_t>(Col(name))];
  }
  // Text of a character field without trailing blanks.
  std::string Text(std::size_t row, const std::string& name) const {
    std::string s = At(row, name).str();
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  double Num(std::size_t row, const std::string& name) const { return At(row, name).num(); }
  // Row whose numeric field equals `value`; -1 when none.
  int Find(const std::string& name, double value) const {
    // The comparison is exact, which suits whole-number codes and account numbers; the first of
    // several equal rows wins.
    for (std::size_t r = 0; r < rows.size(); ++r)
      if (At(r, name).num() == value) return static_cast<int>(r);
    return -1;
  }
};

inline TableData ReadTable(const std::string& path) {
  WorkAreas areas;
  WorkArea& a = areas.area(1);
  Status s = a.Use(path);
  TableData t;
  if (!s.ok()) {
    ADD_FAILURE() << path << ": " << s.info().description;
    return t;
  }
  t.fields = a.Fields();
  for (a.GoTop(); !a.Eof(); a.Skip(1)) {
    std::vector<Value> row;
    // Values are stored in field order, so one index from Col() serves both `fields` and a row.
    for (int i = 0; i < a.FieldCount(); ++i) row.push_back(a.Get(i));
    t.rows.push_back(std::move(row));
  }
  a.Close();
  return t;
}

inline std::string Cp(std::string_view utf8) { return Utf8ToCp866(utf8); }

}  // namespace velt::install_test
