// Work-area functions: deleted, recno, reccount/lastrec, eof, bof, found,
// fcount, field/fieldname, alias/dbf, select, used, neterr.
#include "runtime/expr/builtins.h"
#include "runtime/expr/context.h"
#include "runtime/expr/variables.h"

namespace velt {

namespace {

using builtin::Has;
using builtin::Int;

// Answers questions about work areas from inside expressions. Record and position functions look
// at the current area; those with an area argument resolve it through AreaArg, which may yield
// null. Handlers that need table data first test that the area is in use and otherwise return a
// neutral value instead of an error. NETERR differs: it reads, and can set, a flag kept by the set
// of areas.
constexpr FunctionTable::Kind kB = FunctionTable::Kind::kBuiltin;

// Area named by an optional argument: a number 1..10 or an alias text.
WorkArea* AreaArg(Context& ctx, Args a, std::size_t i, std::string_view fn) {
  // Omitted or 0 means the current area. A number outside 1..kCount gives null, not an error, so
  // callers must test the pointer.
  if (!Has(a, i)) return &ctx.area();
  if (a[i].is_num()) {
    int64_t n = Int(a, i, fn);
    if (n == 0) return &ctx.area();
    if (n < 1 || n > WorkAreas::kCount) return nullptr;
    return &ctx.areas().area(static_cast<int>(n));
  }
  if (a[i].is_char()) return ctx.areas().Find(CanonicalName(a[i].str()));
  builtin::ArgError(fn);
}

Value Deleted(Context& ctx, Args) {
  WorkArea& w = ctx.area();
  return Value::Bool(w.used() && w.Deleted());
}

Value RecNo(Context& ctx, Args) {
  WorkArea& w = ctx.area();
  return Value::Int(w.used() ? w.RecNo() : 0);
}

Value RecCount(Context& ctx, Args) {
  WorkArea& w = ctx.area();
  return Value::Int(w.used() ? w.RecCount() : 0);
}

Value Eof(Context& ctx, Args) {
  WorkArea& w = ctx.area();
  // With no table in use both eof and bof are true, so a loop running until eof() ends at once.
  return Value::Bool(!w.used() || w.Eof());
}

Value Bof(Context& ctx, Args) {
  WorkArea& w = ctx.area();
  return Value::Bool(!w.used() || w.Bof());
}

Value Found(Context& ctx, Args) {
  WorkArea& w = ctx.area();
  return Value::Bool(w.used() && w.Found());
}

Value FCount(Context& ctx, Args) {
  WorkArea& w = ctx.area();
  return Value::Int(w.used() ? w.FieldCount() : 0);
}

Value FieldName(Context& ctx, Args a) {
  int64_t n = Int(a, 0, "FIELDNAME");
  WorkArea* w = AreaArg(ctx, a, 1, "FIELDNAME");
  // The order matters: FieldCount is asked only of an area in use, and n must be in range before
  // it is narrowed to int and shifted to the 0-based Field.
  if (w == nullptr || !w->used() || n < 1 || n > w->FieldCount()) return Value::Char(std::string());
  return Value::Char(w->Field(static_cast<int>(n) - 1).name);
}

Value Alias(Context& ctx, Args a) {
  WorkArea* w = AreaArg(ctx, a, 0, "ALIAS");
  return Value::Char(w != nullptr && w->used() ? w->alias() : std::string());
}

Value Select(Context& ctx, Args a) {
  if (!Has(a, 0)) return Value::Int(ctx.areas().current_number());
  WorkArea* w = AreaArg(ctx, a, 0, "SELECT");
  // select(0) gives the current number, since AreaArg maps 0 to the current area; a result of 0
  // means that no area matched.
  return Value::Int(w != nullptr ? w->number() : 0);
}

Value Used(Context& ctx, Args a) {
  WorkArea* w = AreaArg(ctx, a, 0, "USED");
  return Value::Bool(w != nullptr && w->used());
}

Value NetErr(Context& ctx, Args a) {
  // Read before the optional set, so the caller gets the old flag and can put it back later.
  bool was = ctx.areas().net_err();
  if (Has(a, 0)) ctx.areas().set_net_err(builtin::Bool(a, 0, "NETERR"));
  return Value::Bool(was);
}

}  // namespace

void RegisterTableBuiltins(FunctionTable& t) {
  t.Register("DELETED", Deleted, kB);
  t.Register("RECNO", RecNo, kB);
  t.Register("RECCOUNT", RecCount, kB);
  t.Register("LASTREC", RecCount, kB);
  t.Register("EOF", Eof, kB);
  t.Register("BOF", Bof, kB);
  t.Register("FOUND", Found, kB);
  t.Register("FCOUNT", FCount, kB);
  t.Register("FIELD", FieldName, kB);
  t.Register("FIELDNAME", FieldName, kB);
  t.Register("ALIAS", Alias, kB);
  t.Register("DBF", Alias, kB);
  t.Register("SELECT", Select, kB);
  t.Register("USED", Used, kB);
  t.Register("NETERR", NetErr, kB);
}

}  // namespace velt
