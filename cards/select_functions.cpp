/*
 * Makes the deletion, search, marking and filter routines callable in two ways: by name from
 * expressions and by key from the journal. The named wrappers check and unpack evaluated
 * arguments, so window corners come from the caller. The key handlers read Y_SRM and X_SRM at each
 * press, work out the corners themselves and run inside Guarded.
 */
#include "cards/select_functions.h"

#include "cards/delete_velt.h"
#include "cards/filter_apply.h"
#include "cards/filter_dialog.h"
#include "cards/select_find.h"
#include "cards/select_marks.h"
#include "core/journal_keys.h"
#include "runtime/console/key_codes.h"
#include "ui/dialogs/dialog_support.h"

namespace velt {
namespace {

double Num(Args a, std::size_t i, std::string_view fn) { return dialog::NumArg(a, i, fn); }

// The index is tested before the element is read, so a missing argument and a non-logical one end
// in the same error, carrying the function's name.
bool Flag(Args a, std::size_t i, std::string_view fn) {
  if (i >= a.size() || !a[i].is_bool()) ThrowEval(gen::kArg, "Argument error", std::string(fn));
  return a[i].log();
}

// A journal action under the error handler, so that a fault in it does not
// end the journal.
void Guarded(Context& ctx, const std::function<void()>& action) {
  // The protected callable has to yield a Value, so an empty one stands in for the action's
  // missing result.
  ctx.Protect([&] {
    action();
    return Value();
  });
}

double Var(Context& ctx, std::string_view name) { return dialog::NumberVar(ctx, name); }

}  // namespace

void RegisterSelectionFunctions(FunctionTable& t) {
  t.Register("DELVELT", [](Context& ctx, Args) {
    DELVELT(ctx);
    return Value();
  });
  t.Register("FINDVELT", [](Context& ctx, Args a) {
    const char* fn = "FINDVELT";
    // The column loses any fraction here (3.7 becomes 3), while the corners stay doubles.
    return Value::Char(FINDVELT(ctx, static_cast<int>(Num(a, 0, fn)), Num(a, 1, fn), Num(a, 2, fn),
                                Num(a, 3, fn), Num(a, 4, fn)));
  });
  t.Register("SELEKT", [](Context& ctx, Args a) {
    const char* fn = "SELEKT";
    return Value::Char(SELEKT(ctx, Flag(a, 0, fn), static_cast<int>(Num(a, 1, fn)), Num(a, 2, fn),
                              Num(a, 3, fn), Num(a, 4, fn), Num(a, 5, fn)));
  });
  t.Register("MARKRECALL", [](Context& ctx, Args) { return Value::Char(MARKRECALL(ctx)); });
  t.Register("INITFILTER", [](Context& ctx, Args) {
    INITFILTER(ctx);
    return Value();
  });
  t.Register("INPFILTER", [](Context& ctx, Args a) {
    const char* fn = "INPFILTER";
    INPFILTER(ctx, Num(a, 0, fn), Num(a, 1, fn), Num(a, 2, fn), Num(a, 3, fn));
    return Value();
  });
  t.Register("DELFILTER", [](Context& ctx, Args) {
    DELFILTER(ctx);
    return Value();
  });
}

void InstallSelectionJournalKeys(Context& ctx) {
  AddJournalKey(ctx, key::kDel, [](Context& c) { Guarded(c, [&] { DELVELT(c); }); });
  AddJournalKey(ctx, key::kF6, [](Context& c) {
    Guarded(c, [&] {
      // The height follows the number of filter lines: with Y_SRM 12 and SIZE_FILTE 5 the window
      // covers rows 9 to 17.
      double y = Var(c, "Y_SRM"), x = Var(c, "X_SRM");
      INPFILTER(c, y - 3, x - 20, y + Var(c, "SIZE_FILTE"), x + 20);
    });
  });
  AddJournalKey(ctx, key::kF7, [](Context& c, int column) {
    Guarded(c, [&] {
      double y = Var(c, "Y_SRM"), x = Var(c, "X_SRM");
      FINDVELT(c, column, y - 2, x - 30, y + 2, x + 30);
    });
  });
  // False binds "-" and true binds "+". The handler captures log by value because the loop
  // variable is gone when a key is pressed.
  for (bool log : {false, true}) {
    AddJournalKey(ctx, log ? '+' : '-', [log](Context& c, int column) {
      Guarded(c, [&] {
        double y = Var(c, "Y_SRM"), x = Var(c, "X_SRM");
        SELEKT(c, log, column, y - 3, x - 30, y + 3, x + 30);
      });
    });
  }
}

void InstallSelection(Context& ctx) {
  RegisterSelectionFunctions(ctx.functions());
  InstallSelectionJournalKeys(ctx);
}

}  // namespace velt
