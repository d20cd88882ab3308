/*
 * Makes the month-end functions callable by name from the evaluator, each through a small lambda
 * that unpacks the arguments and wraps the result in a Value.
 */
#include "periods/month_functions.h"

#include "periods/archive.h"
#include "periods/archive_list.h"
#include "periods/come_table.h"
#include "periods/inpmonth.h"
#include "ui/dialogs/dialog_support.h"

namespace velt {
namespace {

int IntArg(Args a, std::size_t i, const char* fn) {
  return static_cast<int>(dialog::NumArg(a, i, fn));
}

}  // namespace

void RegisterMonthFunctions(FunctionTable& t) {
  // For functions that take no arguments and return nothing; the caller gets an empty Value. `fn`
  // is captured by value because the registered lambda outlives this call.
  auto action = [&t](const char* name, void (*fn)(Context&)) {
    t.Register(name, [fn](Context& ctx, Args) {
      fn(ctx);
      return Value();
    });
  };
  action("INPMONTH", INPMONTH);
  action("SAVEARHIV", SAVEARHIV);
  action("LOADARHIV", LOADARHIV);
  action("OLDARHIV", OLDARHIV);
  action("DELARHIV", DELARHIV);
  // Registered without `action` because its result is a one-blank string, not an empty Value.
  t.Register("COMETABLE", [](Context& ctx, Args) {
    COMETABLE(ctx);
    return Value::Char(" ");
  });
  t.Register("MENUTABLE", [](Context& ctx, Args) {
    MENUTABLE(ctx);
    return Value::Char(" ");
  });
  t.Register("TABLEFUNC", [](Context& ctx, Args a) {
    return Value::Int(TABLEFUNC(ctx, IntArg(a, 0, "TABLEFUNC"), IntArg(a, 1, "TABLEFUNC")));
  });
  t.Register("MENUARHIV", [](Context& ctx, Args a) {
    MENUARHIV(ctx, IntArg(a, 0, "MENUARHIV"), IntArg(a, 1, "MENUARHIV"),
              IntArg(a, 2, "MENUARHIV"), IntArg(a, 3, "MENUARHIV"));
    return Value::Char(" ");
  });
  t.Register("DATEARH", [](Context& ctx, Args a) {
    // A missing or non-character argument becomes an empty path.
    std::string path = a.size() > 0 && a[0].is_char() ? a[0].str() : std::string();
    return Value::DateV(DATEARH(ctx, path));
  });
}

}  // namespace velt
