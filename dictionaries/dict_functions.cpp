/*
 * Makes the dictionary routines callable by name from expressions, turning loose argument lists
 * into typed parameters. Values of free type pass through as they are, with NIL for a missing one,
 * while names and expressions must be text or absent.
 */
#include "dictionaries/dict_lookup.h"
#include "ui/dialogs/dialog_support.h"

namespace velt {
namespace {

const Value& ArgOr(Args a, std::size_t i) {
  // Static because the function returns a reference, which must outlive the call.
  static const Value kNil;
  return i < a.size() ? a[i] : kNil;
}

// A text argument; a missing or NIL one counts as "" (an empty index name).
std::string TextOr(Args a, std::size_t i, std::string_view fn) {
  if (i >= a.size() || a[i].is_nil()) return {};
  return dialog::TextArg(a, i, fn);
}

}  // namespace

void RegisterDictionaryFunctions(FunctionTable& t) {
  t.Register("DICTFIND", [](Context& ctx, Args a) {
    return DICTFIND(ctx, ArgOr(a, 0), TextOr(a, 1, "DICTFIND"), TextOr(a, 2, "DICTFIND"),
                    TextOr(a, 3, "DICTFIND"), TextOr(a, 4, "DICTFIND"), TextOr(a, 5, "DICTFIND"));
  });
  // Both numbers go through NumArg, without the default that missing text arguments get.
  t.Register("DICTFUNC", [](Context& ctx, Args a) {
    return Value::Int(DICTFUNC(ctx, static_cast<int>(dialog::NumArg(a, 0, "DICTFUNC")),
                               static_cast<int>(dialog::NumArg(a, 1, "DICTFUNC"))));
  });
  t.Register("MDICT", [](Context& ctx, Args a) {
    return MDICT(ctx, TextOr(a, 0, "MDICT"), ArgOr(a, 1), TextOr(a, 2, "MDICT"),
                 TextOr(a, 3, "MDICT"), TextOr(a, 4, "MDICT"));
  });
}

}  // namespace velt
