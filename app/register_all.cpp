#include "app/register_all.h"

#include "core/core_functions.h"
#include "formula/formula_functions.h"
#include "runtime/error/errorsys.h"
#include "ui/dialogs/dialogs.h"
#include "ui/files/file_utils.h"
#include "ui/format/value_format.h"

namespace velt {

void RegisterAll(Context& ctx, FormulaEngine& engine, std::ostream* report) {
  ERRORSYS(ctx, report);
  FunctionTable& t = ctx.functions();
  RegisterErrorFunctions(ctx);
  RegisterFormulaFunctions(ctx, engine);
  RegisterDialogFunctions(t);
  RegisterFileFunctions(t);
  RegisterFormatFunctions(t);
  InstallCore(ctx);
  // Subsystems add their functions here, and their journal keys through
  // AddJournalKey (core/journal_keys.h), as each of them is built.
}

}  // namespace velt
