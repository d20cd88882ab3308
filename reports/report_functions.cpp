#include "reports/report_functions.h"

#include "reports/print_engine.h"
#include "reports/strip_cutter.h"
#include "reports/table_print.h"
#include "ui/hooks/feature_hooks.h"

namespace velt {

void RegisterReportFunctions(FunctionTable& t) {
  RegisterPrintEngineFunctions(t);
  RegisterStripCutterFunctions(t);
  RegisterTablePrintFunctions(t);
}

void InstallReportHooks(Context& ctx) {
  FeatureHooks& h = Hooks(ctx);
  h.ques_print = [](Context& c) { return QUESPRINT(c); };
  h.mprints = [](Context& c, std::string_view text) { return MPRINTS(c, text); };
  h.dblpt1 = [](Context& c, const std::vector<std::string>& fields,
                const std::vector<std::string>& titles, std::string_view title) {
    return DBLPT1(c, fields, titles, title);
  };
}

}  // namespace velt
