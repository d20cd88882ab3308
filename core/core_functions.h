// The application core in the function table: every public function of
// start-up, configuration, period directory and journal under its name, so
// stored expressions, the browse (JOURFUNC) and other subsystems reach them.
#pragma once

#include "runtime/expr/context.h"
#include "runtime/expr/function_table.h"

namespace velt {

// VELT_B, INITSETS, INITVARS, INITCOLOR, INITPMSG, INITMENU, CLOSEDBF,
// OPENMOUSE, CLOSEMOUSE, INITCONFIG, GETDIR, MKDIR, RMDIR, CREATEDBF,
// OPENDBF, CREATENTX, OPENNTX, DRAWVELT, DRAWDATE, JOURFUNC, DRAWTITLE, TUNE and
// the hot-key handlers DELKEY ... MINUSKEY, LEFTKEYMEN, RIGHTKEYME.
void RegisterCoreFunctions(FunctionTable& table);

// The core's set-up of a context: its functions, its journal keys (Space,
// Esc, F9, F10) and the about screen (Hooks(ctx).about = DRAWTITLE). Other
// subsystems add their keys with AddJournalKey (journal_keys.h).
void InstallCore(Context& ctx);

}  // namespace velt
