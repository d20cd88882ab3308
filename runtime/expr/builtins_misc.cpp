// Type, block, array, file and console functions: iif, type, valtype, empty,
// eval, array, aadd, asize, ascan, afill, aclone, atail, ains, adel, file,
// inkey, lastkey, row, col, maxrow, maxcol, setcolor, setpos, setcursor.
#include <algorithm>

#include "runtime/expr/builtins.h"
#include "runtime/expr/context.h"
#include "runtime/expr/eval_error.h"
#include "runtime/expr/messages.h"
#include "runtime/expr/operators.h"

namespace velt {

namespace {

using builtin::ArgError;
using builtin::Has;
using builtin::Int;

constexpr FunctionTable::Kind kB = FunctionTable::Kind::kBuiltin;
// 1,048,576 elements, the ceiling that ARRAY, AADD and ASIZE share.
constexpr int64_t kMaxArray = 1 << 20;

// Reached only through a macro or a call with other than three arguments;
// the parser evaluates ordinary iif() lazily.
Value Iif(Context&, Args a) {
  // Both branch values arrive already evaluated here; only the choice between them is left.
  if (a.size() != 3 || !a[0].is_bool()) ArgError("IIF");
  return a[0].log() ? a[1] : a[2];
}

Value Type(Context& ctx, Args a) {
  const std::string& text = builtin::Text(a, 0, "TYPE");
  return Value::Char(std::string(1, ctx.eval().TypeOf(text)));
}

Value ValType(Context&, Args a) {
  // A call without arguments answers "U" instead of raising an argument error.
  if (a.empty()) return Value::Char("U");
  char t = a[0].TypeLetter();
  // Type letter M is reported as C, so callers need to test for one text type only.
  return Value::Char(std::string(1, t == 'M' ? 'C' : t));
}

Value Empty(Context&, Args a) { return Value::Bool(a.empty() || a[0].IsEmpty()); }

Value Eval(Context& ctx, Args a) {
  if (a.empty() || !a[0].is_block()) ArgError("EVAL");
  // The block itself is dropped from the arguments; what follows it becomes the block's
  // parameters.
  return a[0].block()->Call(ctx, a.subspan(1));
}

// Builds one dimension and recurses for the rest, so ARRAY(2, 3) yields two elements that each
// hold their own array of three. It needs at least one dimension and numeric values throughout,
// which ArrayFn checks beforehand.
Value MakeArray(Args dims) {
  int64_t n = std::clamp<int64_t>(static_cast<int64_t>(dims[0].num()), 0, kMaxArray);
  Value arr = Value::NewArray(static_cast<std::size_t>(n));
  if (dims.size() > 1)
    for (auto& item : arr.array()->items) item = MakeArray(dims.subspan(1));
  return arr;
}

Value ArrayFn(Context&, Args a) {
  if (a.empty()) ArgError("ARRAY");
  double cells = 1;
  for (const Value& d : a) {
    if (!d.is_num()) ArgError("ARRAY");
    // The product is kept as a double so that large dimensions cannot overflow an integer. Sizes
    // below 1 count as 1, so a zero does not hide a huge dimension next to it: 1024 by 1024 just
    // passes, 1024 by 1025 is refused before anything is allocated.
    cells *= std::max(1.0, d.num());
  }
  if (cells > kMaxArray) ThrowEval(gen::kStrOverflow, std::string(msg::kStrOverflow), "ARRAY");
  return MakeArray(a);
}

Value AAdd(Context&, Args a) {
  if (a.size() < 2 || !a[0].is_array()) ArgError("AADD");
  auto& items = a[0].array()->items;
  // Tested before the append, so a full array is left unchanged when the error is raised.
  if (static_cast<int64_t>(items.size()) >= kMaxArray)
    ThrowEval(gen::kStrOverflow, std::string(msg::kStrOverflow), "AADD");
  items.push_back(a[1]);
  // The result is the added value, not the array as in ASIZE and AFILL.
  return a[1];
}

Value ASize(Context&, Args a) {
  if (a.empty() || !a[0].is_array()) ArgError("ASIZE");
  // Int clamps the size, so a negative one empties the array and one above the ceiling gives
  // kMaxArray elements. Elements gained by growing are NIL.
  int64_t n = Int(a, 1, "ASIZE", 0, kMaxArray);
  a[0].array()->items.resize(static_cast<std::size_t>(n));
  return a[0];
}

Value AScan(Context& ctx, Args a) {
  if (a.size() < 2 || !a[0].is_array()) ArgError("ASCAN");
  const auto items = a[0].array()->items;  // a block may change the array
  int64_t size = static_cast<int64_t>(items.size());
  int64_t start = Has(a, 2) ? Int(a, 2, "ASCAN") : 1;
  int64_t count = Has(a, 3) ? Int(a, 3, "ASCAN") : size;
  if (start < 1) start = 1;
  // The window is cut at the end of the array: with 10 elements, start 8 and the default count of
  // 10, the sum is 17 and last becomes 10. A zero or negative count leaves last below start, so
  // the loop does not run and the result is 0.
  int64_t last = std::min(size, start + count - 1);
  for (int64_t i = start; i <= last; ++i) {
    const Value& item = items[static_cast<std::size_t>(i - 1)];
    bool hit;
    if (a[1].is_block()) {
      Value arg[] = {item};
      Value r = a[1].block()->Call(ctx, arg);
      // A block result that is not logical counts as no match, not as an error.
      hit = r.is_bool() && r.log();
    } else {
      // The types are compared first, so Compare never sees a mixed pair and such elements are
      // just passed over.
      hit = item.type() == a[1].type() && Compare(ctx, NodeKind::kEq, item, a[1]);
    }
    if (hit) return Value::Int(i);
  }
  return Value::Int(0);
}

Value AFill(Context&, Args a) {
  if (a.size() < 2 || !a[0].is_array()) ArgError("AFILL");
  auto& items = a[0].array()->items;
  int64_t size = static_cast<int64_t>(items.size());
  int64_t start = Has(a, 2) ? std::max<int64_t>(Int(a, 2, "AFILL"), 1) : 1;
  int64_t count = Has(a, 3) ? Int(a, 3, "AFILL") : size;
  // Start 3 with count 2 fills elements 3 and 4. Both bounds are tested, so a count reaching past
  // the end stops at the last element and the array never grows.
  for (int64_t i = start; i <= size && i < start + count; ++i)
    items[static_cast<std::size_t>(i - 1)] = a[1];
  return a[0];
}

// A copy of the array; nested arrays are copied too (cycles are not followed
// past the nesting limit).
Value CloneArray(const Value& v, int depth) {
  // Values other than arrays end the recursion here, and so does anything nested deeper than 64
  // levels, which is handed back uncopied.
  if (!v.is_array() || depth > 64) return v;
  Value copy = Value::NewArray(v.array()->items.size());
  for (std::size_t i = 0; i < copy.array()->items.size(); ++i)
    copy.array()->items[i] = CloneArray(v.array()->items[i], depth + 1);
  return copy;
}

Value AClone(Context&, Args a) {
  if (a.empty() || !a[0].is_array()) ArgError("ACLONE");
  return CloneArray(a[0], 0);
}

Value ATail(Context&, Args a) {
  if (a.empty() || !a[0].is_array()) ArgError("ATAIL");
  const auto& items = a[0].array()->items;
  // An empty array has no last element and gives NIL.
  return items.empty() ? Value() : items.back();
}

// ains/adel keep the length: the last element falls off, or NIL comes in.
Value AIns(Context&, Args a) {
  if (a.empty() || !a[0].is_array()) ArgError("AINS");
  auto& items = a[0].array()->items;
  int64_t pos = Int(a, 1, "AINS");
  if (pos >= 1 && pos <= static_cast<int64_t>(items.size())) {
    // Rotating by one brings the last element to pos, where it is then overwritten: for 1, 2, 3, 4
    // and pos 2 the steps give 1, 4, 2, 3 and then 1, NIL, 2, 3. A position outside the array
    // changes nothing.
    std::rotate(items.begin() + (pos - 1), items.end() - 1, items.end());
    items[static_cast<std::size_t>(pos - 1)] = Value();
  }
  return a[0];
}

Value ADel(Context&, Args a) {
  if (a.empty() || !a[0].is_array()) ArgError("ADEL");
  auto& items = a[0].array()->items;
  int64_t pos = Int(a, 1, "ADEL");
  if (pos >= 1 && pos <= static_cast<int64_t>(items.size())) {
    items.erase(items.begin() + (pos - 1));
    // Makes up for the erased element so the length stays the same: deleting position 2 of 1, 2,
    // 3, 4 leaves 1, 3, 4, NIL.
    items.emplace_back();
  }
  return a[0];
}

Value File(Context& ctx, Args a) {
  return Value::Bool(ctx.areas().Resolve(builtin::Text(a, 0, "FILE")).has_value());
}

Value InKey(Context& ctx, Args a) {
  // inkey() does not wait, inkey(0) waits for ever, inkey(n) up to n seconds.
  double timeout = Has(a, 0) ? builtin::Num(a, 0, "INKEY") : -1;
  // Every negative timeout is folded into -1, the value that stands for not waiting, so inkey(-5)
  // acts like inkey().
  if (timeout < 0) timeout = -1;
  return Value::Int(ctx.console().InKey(timeout));
}

Value SetColor(Context& ctx, Args a) {
  // The text is copied before SetColor runs, since the caller gets the old colour back. Without an
  // argument the call only queries.
  std::string previous = ctx.console().color().text;
  if (Has(a, 0)) ctx.console().SetColor(builtin::Text(a, 0, "SETCOLOR"));
  return Value::Char(std::move(previous));
}

}  // namespace

void RegisterMiscBuiltins(FunctionTable& t) {
  t.Register("IIF", Iif, kB);
  // IF and IIF share one function, so their argument errors both name IIF.
  t.Register("IF", Iif, kB);
  t.Register("TYPE", Type, kB);
  t.Register("VALTYPE", ValType, kB);
  t.Register("EMPTY", Empty, kB);
  t.Register("EVAL", Eval, kB);
  t.Register("ARRAY", ArrayFn, kB);
  t.Register("AADD", AAdd, kB);
  t.Register("ASIZE", ASize, kB);
  t.Register("ASCAN", AScan, kB);
  t.Register("AFILL", AFill, kB);
  t.Register("ACLONE", AClone, kB);
  t.Register("ATAIL", ATail, kB);
  t.Register("AINS", AIns, kB);
  t.Register("ADEL", ADel, kB);
  t.Register("FILE", File, kB);
  t.Register("INKEY", InKey, kB);
  t.Register(
      "LASTKEY", [](Context& c, Args) { return Value::Int(c.console().LastKey()); }, kB);
  t.Register(
      "ROW", [](Context& c, Args) { return Value::Int(c.console().Row()); }, kB);
  t.Register(
      "COL", [](Context& c, Args) { return Value::Int(c.console().Col()); }, kB);
  t.Register(
      "MAXROW", [](Context& c, Args) { return Value::Int(c.console().MaxRow()); }, kB);
  t.Register(
      "MAXCOL", [](Context& c, Args) { return Value::Int(c.console().MaxCol()); }, kB);
  t.Register("SETCOLOR", SetColor, kB);
  t.Register(
      "SETPOS",
      [](Context& c, Args a) {
        // Positions off the screen are clamped, not refused: with MaxCol() at 79, column 500
        // becomes 79 and a negative row becomes 0. Both arguments are required.
        c.console().SetPos(static_cast<int>(Int(a, 0, "SETPOS", 0, c.console().MaxRow())),
                           static_cast<int>(Int(a, 1, "SETPOS", 0, c.console().MaxCol())));
        return Value();
      },
      kB);
  t.Register(
      "SETCURSOR",
      [](Context& c, Args a) {
        // Read before the change so that the old shape can be returned; a new one is clamped to
        // 0..4.
        int previous = c.console().cursor();
        if (Has(a, 0)) c.console().SetCursor(static_cast<int>(Int(a, 0, "SETCURSOR", 0, 4)));
        return Value::Int(previous);
      },
      kB);
}

}  // namespace velt
