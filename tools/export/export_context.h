// The program's context over the export's copy of the tables (snapshot.h),
// with every library's functions (a card's display expression may call any
// of them) and an error handler that turns every fault into the end of the
// export, named by the file the user knows.
#pragma once

#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "runtime/expr/context.h"
#include "runtime/platform/cp866.h"
#include "tools/export/register_export.h"
#include "tools/export/snapshot.h"

namespace velt {
class FormulaEngine;
}

namespace velt::exporter {

// A fault that ends the export: the message as the user reads it.
struct ExportFault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline std::string Utf8(std::string_view cp866) { return Cp866ToUtf8(cp866); }

class ExportContext {
 public:
  // Warnings the handler lets pass (a table cut short) go to result->warnings.
  ExportContext(const Snapshot& snap, const std::string& real_work, ExportResult* result);
  ~ExportContext();
  ExportContext(const ExportContext&) = delete;
  ExportContext& operator=(const ExportContext&) = delete;

  Context& ctx() { return *ctx_; }
  // Bare names are found in the copy of the period directory after the
  // working directory, as the program finds them.
  void UsePeriod();
  // Whether the copy of the period directory holds the table `name`.
  bool PeriodHas(const std::string& name) const;

  // Opens `name` in `area`; a fault ends the export.
  WorkArea& Open(int area, const std::string& name);

  std::string Describe(const ErrorInfo& e) const;

 private:
  // A name in the copy as the user knows it.
  std::string RealPath(const std::string& path) const;
  const Snapshot& snap_;
  std::string real_work_;
  std::ostringstream report_;
  std::unique_ptr<Context> ctx_;
  std::unique_ptr<FormulaEngine> engine_;
};

}  // namespace velt::exporter
