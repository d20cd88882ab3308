/*
 * Makes the reports reachable in two ways: by name through the function table, and by direct call
 * through the slots of Hooks(ctx). The two functions are independent of each other, and each only
 * fills the structure it is given.
 */
#include "reports/report_functions.h"

#include "reports/grouped_reports.h"
#include "reports/history_print.h"
#include "reports/journal_orders.h"
#include "reports/print_engine.h"
#include "reports/print_menu.h"
#include "reports/strip_cutter.h"
#include "reports/table_print.h"
#include "ui/hooks/feature_hooks.h"

namespace velt {

void RegisterReportFunctions(FunctionTable& t) {
  RegisterPrintEngineFunctions(t);
  RegisterStripCutterFunctions(t);
  RegisterTablePrintFunctions(t);
  RegisterGroupedReportFunctions(t);
  RegisterJournalOrderFunctions(t);
  RegisterPrintMenuFunctions(t);
  RegisterHistoryPrintFunctions(t);
}

void InstallReportHooks(Context& ctx) {
  FeatureHooks& h = Hooks(ctx);
  // The slot's lambda returns nothing, so the " " that MENUPRINT gives to expressions is dropped
  // here.
  h.menu_boxes[4] = [](Context& c, int y1, int x1, int y2, int x2) { MENUPRINT(c, y1, x1, y2, x2); };
  h.ques_print = [](Context& c) { return QUESPRINT(c); };
  h.mprints = [](Context& c, std::string_view text) { return MPRINTS(c, text); };
  h.history_print = [](Context& c) { HISTLPT1(c); };
  h.dblpt1 = [](Context& c, const std::vector<std::string>& fields,
                const std::vector<std::string>& titles, std::string_view title) {
    return DBLPT1(c, fields, titles, title);
  };
}

}  // namespace velt
