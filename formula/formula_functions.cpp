/*
 * Binds a formula engine and its scanner to names in the context's function table. The entries
 * hold plain pointers to that one engine and scanner, so calls by name share the save stack and
 * scan position that FORMULA uses, and change them for each other.
 */
#include "formula/formula_functions.h"

#include <string>

#include "formula/formula_engine.h"
#include "runtime/expr/context.h"

namespace velt {
namespace {

// Looks at the first argument only. A missing or non-character one raises the argument error
// before the engine or scanner is touched.
const std::string& TextArg(Args args, const char* function) {
  if (args.empty() || !args[0].is_char()) ThrowEval(gen::kArg, "Argument error", function);
  return args[0].str();
}

}  // namespace

void RegisterFormulaFunctions(Context& ctx, FormulaEngine& engine) {
  FunctionTable& t = ctx.functions();
  FormulaEngine* e = &engine;
  t.Register("INITFORMUL", [e](Context&, Args) {
    e->INITFORMUL();
    return Value();
  });
  t.Register("FORMULA", [e](Context&, Args a) { return e->FORMULA(TextArg(a, "FORMULA")); });
  // Takes no text: parsing goes on from the scanner's current position, so a text has to be loaded
  // before.
  t.Register("PARSE", [e](Context&, Args) { return e->PARSE(); });
  t.Register("PUSHF", [e](Context&, Args) {
    e->PUSHF();
    return Value();
  });
  t.Register("POPF", [e](Context&, Args) {
    e->POPF();
    return Value();
  });
  t.Register("PARSEERROR", [e](Context&, Args) {
    e->PARSEERROR();
    return Value();
  });

  FormulaScanner* s = &engine.scanner();
  t.Register("LOADFORMUL", [s](Context&, Args a) {
    s->LOADFORMUL(TextArg(a, "LOADFORMUL"));
    return Value();
  });
  t.Register("NEXTTOKEN", [s](Context&, Args) { return Value::Char(s->NEXTTOKEN()); });
  t.Register("NEXTTYPET", [s](Context&, Args) { return Value::Int(s->NEXTTYPET()); });
  t.Register("NEXTPAREN", [s](Context&, Args) { return Value::Bool(s->NEXTPAREN()); });
  t.Register("NEXTCOMMA", [s](Context&, Args) { return Value::Bool(s->NEXTCOMMA()); });
  t.Register("POSERROR", [s](Context&, Args) { return Value::Int(s->POSERROR()); });
  t.Register("NEXTCELLS", [s](Context&, Args) { return Value::Char(s->NEXTCELLS()); });
}

}  // namespace velt
