/*
 * Binds the core's C++ functions to the names by which stored expressions call them, and sets up a
 * context for the core. The entries are small adapters: they take what they need from the argument
 * list, call the function and wrap its result as a Value, NIL where there is nothing to return.
 * InstallCore runs the whole set-up: the function table first, then the journal keys, then the
 * about hook.
 */
#include "core/core_functions.h"

#include <string>

#include "core/config.h"
#include "core/journal.h"
#include "core/mouse.h"
#include "core/period.h"
#include "core/start_up.h"
#include "core/tune.h"
#include "ui/dialogs/dialog_support.h"
#include "ui/files/file_utils.h"
#include "ui/hooks/feature_hooks.h"

namespace velt {
namespace {

using Proc = void (*)(Context&);

// A procedure without arguments; returns NIL.
NativeFn Procedure(Proc p) {
  // Arguments are dropped without a fault, so one adapter serves hot keys and plain calls alike.
  return [p](Context& ctx, Args) {
    p(ctx);
    return Value();
  };
}

// Hands back a reference, not a copy: the fallback must live as long as the result is in use.
const Value& ArgOr(Args a, std::size_t i, const Value& fallback) {
  return i < a.size() ? a[i] : fallback;
}

// The fraction is cut off toward zero: 2.9 gives 2 and -2.9 gives -2.
int IntArg(Args a, std::size_t i, std::string_view fn) {
  return static_cast<int>(dialog::NumArg(a, i, fn));
}

}  // namespace

void RegisterCoreFunctions(FunctionTable& t) {
  // Static because the lambdas below use it without capturing it, after this function has
  // returned.
  static const Value kNil;
  t.Register("VELT_B", [](Context& ctx, Args a) {
    VELT_B(ctx, ArgOr(a, 0, kNil));
    return Value();
  });
  t.Register("INITSETS", Procedure(&INITSETS));
  t.Register("INITVARS", Procedure(&INITVARS));
  t.Register("INITCOLOR", [](Context& ctx, Args a) {
    INITCOLOR(ctx, ArgOr(a, 0, kNil));
    return Value();
  });
  t.Register("INITPMSG", Procedure(&INITPMSG));
  t.Register("INITMENU", Procedure(&INITMENU));
  t.Register("CLOSEDBF", [](Context& ctx, Args) { return Value::Char(CLOSEDBF(ctx)); });
  t.Register("OPENMOUSE", Procedure(&OPENMOUSE));
  t.Register("CLOSEMOUSE", Procedure(&CLOSEMOUSE));
  t.Register("INITCONFIG", Procedure(&INITCONFIG));

  t.Register("GETDIR", [](Context& ctx, Args) { return Value::Char(GETDIR(ctx)); });
  // A stored expression names the directory: only the working tree and the
  // drive directories, as for the file utilities.
  t.Register("MKDIR", [](Context& ctx, Args a) {
    const std::string dir = dialog::TextArg(a, 0, "MKDIR");
    // The order of the operands matters: a refused path gives .F. before MKDIR is reached.
    return Value::Bool(DirectoryAllowed(ctx, dir, "MKDIR") && MKDIR(dir));
  });
  t.Register("RMDIR", [](Context& ctx, Args a) {
    const std::string dir = dialog::TextArg(a, 0, "RMDIR");
    return Value::Bool(DirectoryAllowed(ctx, dir, "RMDIR") && RMDIR(dir));
  });
  t.Register("CREATEDBF", Procedure(&CREATEDBF));
  t.Register("OPENDBF", Procedure(&OPENDBF));
  t.Register("COUNTMARKS", Procedure(&COUNTMARKS));
  t.Register("CREATENTX", [](Context& ctx, Args a) {
    // Only a logical .T. asks for a full rebuild; no argument, NIL or a number counts as .F., and
    // then just the missing indexes are built.
    bool log = !a.empty() && a[0].is_bool() && a[0].log();
    CREATENTX(ctx, log);
    return Value();
  });
  t.Register("OPENNTX", Procedure(&OPENNTX));

  t.Register("DRAWVELT", Procedure(&DRAWVELT));
  // Month switching passes four arguments; they are not used.
  t.Register("DRAWDATE", Procedure(&DRAWDATE));
  t.Register("JOURFUNC", [](Context& ctx, Args a) {
    return Value::Int(JOURFUNC(ctx, IntArg(a, 0, "JOURFUNC"), IntArg(a, 1, "JOURFUNC")));
  });
  t.Register("DRAWTITLE", Procedure(&DRAWTITLE));
  RegisterTuneFunctions(t);

  struct HotKey {
    const char* name;
    Proc proc;
  };
  static constexpr HotKey kHotKeys[] = {
      {"DELKEY", &DELKEY},         {"INSKEY", &INSKEY},     {"F4KEY", &F4KEY},
      {"F5KEY", &F5KEY},           {"F6KEY", &F6KEY},       {"F7KEY", &F7KEY},
      {"F8KEY", &F8KEY},           {"F9KEY", &F9KEY},       {"SPACEKEY", &SPACEKEY},
      {"PLUSKEY", &PLUSKEY},       {"MINUSKEY", &MINUSKEY}, {"LEFTKEYMEN", &LEFTKEYMEN},
      {"RIGHTKEYME", &RIGHTKEYME},
  };
  // Bound as hot keys they receive the hot-key arguments, which they ignore.
  for (const HotKey& h : kHotKeys) t.Register(h.name, Procedure(h.proc));
}

void InstallCore(Context& ctx) {
  RegisterCoreFunctions(ctx.functions());
  InstallCoreJournalKeys(ctx);
  Hooks(ctx).about = [](Context& c) { DRAWTITLE(c); };
}

}  // namespace velt
