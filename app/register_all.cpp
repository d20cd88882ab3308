#include "app/register_all.h"

#include "cards/card_form.h"
#include "cards/filter_apply.h"
#include "cards/select_functions.h"
#include "cards/select_marks.h"
#include "core/core_functions.h"
#include "dictionaries/dict_lookup.h"
#include "formula/formula_functions.h"
#include "periods/oborot_window.h"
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
  // The subsystems: their functions, and their journal keys through
  // AddJournalKey (core/journal_keys.h).
  RegisterDictionaryFunctions(t);
  RegisterCardFunctions(t);
  InstallCardJournalKeys(ctx);
  InstallSelection(ctx);
  RegisterOborotFunctions(t);
  RegisterCalculationFunctions(t);
  RegisterTotalsFunctions(t);
  InstallPeriodJournalKeys(ctx);
  RegisterReportFunctions(t);
  InstallReportHooks(ctx);

  // Calls from a library to one above it (ui/hooks/feature_hooks.h).
  FeatureHooks& h = Hooks(ctx);
  h.mark_recall = [](Context& c) { MARKRECALL(c); };
  h.init_filter = [](Context& c) { INITFILTER(c); };
  h.raschet = [](Context& c) { RASCHET(c); };
}

}  // namespace velt
