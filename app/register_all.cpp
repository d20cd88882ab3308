/*
 * Fills one Context with functions, journal keys and hooks by calling the registration entry point
 * of each library in a fixed order. The error handler goes in first, then the plain function
 * tables, the core, the placeholder keys and the menu, and after them the subsystems. The last
 * block fills the FeatureHooks slots, which belong to the same context. A new subsystem with
 * journal keys has to be added after the placeholders, or they would replace its keys.
 */
#include "app/register_all.h"

#include "cards/card_form.h"
#include "cards/card_history.h"
#include "cards/filter_apply.h"
#include "cards/menu_index.h"
#include "cards/select_functions.h"
#include "cards/select_marks.h"
#include "core/core_functions.h"
#include "core/journal.h"
#include "dictionaries/dict_lookup.h"
#include "dictionaries/glossary.h"
#include "formula/formula_functions.h"
#include "periods/archive.h"
#include "periods/month_check_screen.h"
#include "periods/month_functions.h"
#include "periods/postings_window.h"
#include "periods/period_files.h"
#include "periods/period_keys.h"
#include "periods/raschet.h"
#include "periods/summavelt.h"
#include "reports/report_functions.h"
#include "runtime/error/errorsys.h"
#include "ui/calculator/calculator.h"
#include "ui/dialogs/dialogs.h"
#include "ui/editor/ed.h"
#include "ui/files/file_utils.h"
#include "ui/format/value_format.h"
#include "ui/hooks/feature_hooks.h"
#include "ui/menu/menu_functions.h"

namespace velt {

void RegisterAll(Context& ctx, FormulaEngine& engine, std::ostream* report) {
  ERRORSYS(ctx, report);
  FunctionTable& t = ctx.functions();
  RegisterErrorFunctions(ctx);
  RegisterFormulaFunctions(ctx, engine);
  RegisterDialogFunctions(t);
  RegisterFileFunctions(t);
  RegisterFormatFunctions(t);
  RegisterEditorFunctions(t);
  RegisterCalculatorFunctions(t);
  InstallCore(ctx);
  // Placeholders first: a subsystem's own key, added below, replaces them.
  InstallNotBuiltJournalKeys(ctx);
  InstallMenu(ctx);
  // The subsystems: their functions, and their journal keys through
  // AddJournalKey (core/journal_keys.h).
  RegisterDictionaryFunctions(t);
  RegisterGlossaryFunctions(t);
  // The slot receives the corners of the box as top row, left column, bottom row, right column,
  // and MENUDICT gets them unchanged.
  Hooks(ctx).menu_boxes[2] = [](Context& c, int y1, int x1, int y2, int x2) {
    MENUDICT(c, y1, x1, y2, x2);
  };
  RegisterCardFunctions(t);
  RegisterHistoryFunctions(t);
  InstallHistoryJournalKey(ctx);
  InstallCardJournalKeys(ctx);
  InstallSelection(ctx);
  InstallIndexMenu(ctx);
  RegisterPostingsFunctions(t);
  RegisterCalculationFunctions(t);
  RegisterTotalsFunctions(t);
  RegisterMonthFunctions(t);
  RegisterMonthCheckFunctions(t);
  InstallPeriodJournalKeys(ctx);
  RegisterReportFunctions(t);
  InstallReportHooks(ctx);

  // Calls from a library to one above it (ui/hooks/feature_hooks.h).
  FeatureHooks& h = Hooks(ctx);
  // These lambdas capture nothing and work on the context passed at the call, not on the one
  // registered here. RecoverInterruptedWork and MENUARHIV fit their slots' signatures and need no
  // wrapper.
  h.mark_recall = [](Context& c) { MARKRECALL(c); };
  h.recover_interrupted = RecoverInterruptedWork;
  h.init_filter = [](Context& c) { INITFILTER(c); };
  h.raschet = [](Context& c) { RASCHET(c); };
  h.inpvelt = [](Context& c) { INPVELT(c); };
  h.menu_boxes[6] = MENUARHIV;
}

}  // namespace velt
