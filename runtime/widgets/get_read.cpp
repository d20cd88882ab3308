/*
 * Edits a list of on-screen fields one at a time. Each target is resolved to the place its value
 * lives, loaded as a copy, edited in a GetBuffer and stored back when its field is left with a
 * different value. ReadSession::Run walks the list by index, and resolves and loads again on every
 * visit, so a field sees what earlier fields or callbacks have stored. EditField owns the key loop
 * of a single field and reports how it ended; NextField turns that into the next index, where an
 * index outside the list ends the read. The one-field helpers at the end go through the same
 * session.
 */
#include "runtime/widgets/get_read.h"

#include <optional>

#include "runtime/console/key_codes.h"
#include "runtime/expr/context.h"
#include "runtime/expr/variables.h"
#include "runtime/widgets/get_buffer.h"

namespace velt {
namespace {

// Where a field's value lives, resolved once per edit.
struct Target {
  // Load and Store test ref first, then area, and fall back to var, so Resolve fills in the
  // members of one kind and leaves the others at their defaults.
  WorkArea* area = nullptr;
  int field = -1;
  Value* ref = nullptr;
  std::string var;  // canonical variable name
  bool ok = false;
};

void Fault(Context& ctx, int gen_code, std::string description, const std::string& name) {
  ErrorInfo e;
  e.gen_code = gen_code;
  e.subsystem = "BASE";
  e.description = std::move(description);
  e.operation = name;
  ctx.RaiseError(e);
}

// Breaking out of the switch is the shared failure path: it reaches the Fault at the bottom with
// ok still false. A null ref instead returns with ok false and raises no error.
Target Resolve(Context& ctx, const GetField& f) {
  Target t;
  switch (f.kind) {
    case GetField::Kind::kRef:
      t.ref = f.ref;
      t.ok = f.ref != nullptr;
      return t;
    case GetField::Kind::kField: {
      // Areas count from 1 and fields from 0. Both are checked before use because a GetField may
      // carry its defaults, area 0 and field -1.
      if (f.area < 1 || f.area > WorkAreas::kCount) break;
      WorkArea& a = ctx.areas().area(f.area);
      if (!a.used() || f.field < 0 || f.field >= a.FieldCount()) break;
      t.area = &a;
      t.field = f.field;
      t.ok = true;
      return t;
    }
    case GetField::Kind::kNamed: {
      std::string_view name = f.name;
      std::size_t arrow = name.find("->");
      // "M->LOW" has its arrow at 1 and splits into "M" and "LOW": the prefix M goes straight to
      // the variables, so a field of the same name cannot get in the way.
      if (arrow != std::string_view::npos) {
        std::string alias = CanonicalName(name.substr(0, arrow));
        std::string rest(name.substr(arrow + 2));
        if (alias == "M") {
          t.var = CanonicalName(rest);
          t.ok = true;
          return t;
        }
        WorkArea* a = ctx.areas().Find(alias);
        if (a == nullptr || !a->used()) {
          Fault(ctx, gen::kNoAlias, "Alias does not exist", f.name);
          return t;
        }
        int i = a->FieldIndex(rest);
        if (i < 0) {
          Fault(ctx, gen::kNoVar, "Variable does not exist", f.name);
          return t;
        }
        t.area = a;
        t.field = i;
        t.ok = true;
        return t;
      }
      // For a bare name a field of the current area wins over a variable. The fallback to a
      // variable sets ok without looking whether it exists; Load finds that out.
      WorkArea& cur = ctx.area();
      if (cur.used()) {
        int i = cur.FieldIndex(name);
        if (i >= 0) {
          t.area = &cur;
          t.field = i;
          t.ok = true;
          return t;
        }
      }
      t.var = CanonicalName(name);
      t.ok = true;
      return t;
    }
  }
  Fault(ctx, gen::kNoVar, "Variable does not exist", f.name);
  return t;
}

// Hands back a copy, so the caller keeps the starting value for comparison while the target may
// change.
std::optional<Value> Load(Context& ctx, const Target& t, const std::string& name) {
  if (t.ref) return *t.ref;
  if (t.area) return t.area->Get(t.field);
  const Value* v = ctx.vars().Find(t.var);
  if (v == nullptr) {
    Fault(ctx, gen::kNoVar, "Variable does not exist", name.empty() ? t.var : name);
    return std::nullopt;
  }
  return *v;
}

// These are the types the GetBuffer constructor requires, so this must be asked before a buffer is
// built.
bool Editable(const Value& v) { return v.is_char() || v.is_num() || v.is_date() || v.is_bool(); }

void Store(Context& ctx, const Target& t, const Value& v) {
  if (t.ref) {
    *t.ref = v;
  } else if (t.area) {
    WorkArea* a = t.area;
    int i = t.field;
    // Put can fail, so it runs inside Check; the reference and the variable are assigned directly.
    ctx.Check([a, i, &v] { return a->Put(i, v); });
  } else {
    ctx.vars().Assign(t.var, v);
  }
}

// What ended the edit of one field.
enum class Exit { kNext, kPrev, kFirst, kLast, kEnd, kAbandon };

}  // namespace

GetField GetField::Named(int row, int col, std::string name, std::string picture) {
  GetField f;
  f.row = row;
  f.col = col;
  f.kind = Kind::kNamed;
  f.name = std::move(name);
  f.picture = std::move(picture);
  return f;
}

GetField GetField::OfField(int row, int col, int area, int field, std::string picture) {
  GetField f;
  f.row = row;
  f.col = col;
  f.kind = Kind::kField;
  f.area = area;
  f.field = field;
  f.picture = std::move(picture);
  return f;
}

GetField GetField::Ref(int row, int col, Value* v, std::string picture) {
  GetField f;
  f.row = row;
  f.col = col;
  f.kind = Kind::kRef;
  f.ref = v;
  f.picture = std::move(picture);
  return f;
}

ReadSession::ReadSession(Context& ctx) : ctx_(ctx) {}
ReadSession::~ReadSession() = default;

// A field that cannot be resolved or shown is queued all the same, because Run resolves it again
// when its turn comes.
void ReadSession::Add(GetField f) {
  Target t = Resolve(ctx_, f);
  if (t.ok) {
    if (auto v = Load(ctx_, t, f.name); v && Editable(*v))
      DisplayGet(ctx_, f.row, f.col, *v, f.picture);
  }
  fields_.push_back(std::move(f));
}

bool ReadInsert(Context& ctx) { return ctx.settings().insert_mode; }

bool SetReadInsert(Context& ctx, bool on) {
  bool old = ctx.settings().insert_mode;
  ctx.settings().insert_mode = on;
  return old;
}

void DisplayGet(Context& ctx, int row, int col, const Value& v, std::string_view picture) {
  if (!Editable(v)) return;
  // The buffer serves here only to lay out the text by its picture, so an inactive field looks the
  // same as one that is being edited.
  GetBuffer b(v, picture, ctx.settings().dates);
  Console& con = ctx.console();
  con.WriteAttr(row, col, b.text(), con.color().unselected);
  con.SetPos(row, col + b.size());
}

namespace {

// The keys that end the edit of a field, and how.
std::optional<Exit> EndingKey(int k) {
  // Keys that are not listed give nullopt, which sends them on to EditKey.
  switch (k) {
    case key::kEsc:
      return Exit::kAbandon;
    case key::kEnter:
    case key::kDown:
      return Exit::kNext;
    case key::kUp:
      return Exit::kPrev;
    case key::kPgUp:
    case key::kPgDn:
    case key::kCtrlW:
      return Exit::kEnd;
    case key::kCtrlHome:
      return Exit::kFirst;
    default:
      return std::nullopt;
  }
}

// A key that edits the buffer. True when typing filled the field, which
// moves on to the next one.
bool EditKey(Context& ctx, GetBuffer& buf, int k) {
  switch (k) {
    case key::kLeft:
      buf.Left();
      break;
    case key::kRight:
      buf.Right();
      break;
    case key::kHome:
      buf.Home();
      break;
    case key::kEnd:
      buf.End();
      break;
    case key::kCtrlLeft:
      buf.WordLeft();
      break;
    case key::kCtrlRight:
      buf.WordRight();
      break;
    case key::kBackspace:
      buf.Backspace();
      break;
    case key::kDel:
      buf.Delete();
      break;
    case key::kCtrlY:
      buf.DeleteToEnd();
      break;
    case 20:
      buf.DeleteWord();
      break;  // Ctrl-T
    case key::kIns:
      SetReadInsert(ctx, !ReadInsert(ctx));
      break;
    default:
      // Type comes first and filled() is asked only if the character was accepted, so a refused
      // character does not end the field. The range check also makes the cast to unsigned char
      // lossless.
      if (k >= 32 && k <= 255)
        return buf.Type(static_cast<unsigned char>(k), ReadInsert(ctx)) && buf.filled();
      break;
  }
  return false;
}

// Edits one field from `start` until a key ends it with a value that is
// valid; stores a changed value (`*updated`). `*last_key` follows the keys.
Exit EditField(Context& ctx, const GetField& f, const Target& t, const Value& start,
               int* last_key, bool* updated) {
  Console& con = ctx.console();
  GetBuffer buf(start, f.picture, ctx.settings().dates);
  bool full = false;  // stay_when_full: the last position has been typed
  for (;;) {
    con.WriteAttr(f.row, f.col, buf.text(), con.color().enhanced);
    con.SetPos(f.row, f.col + buf.pos());
    const int k = con.WaitKey();
    *last_key = k;
    std::optional<Exit> exit = EndingKey(k);
    // Once the field is full, further characters are refused before they reach the buffer. Any
    // other key passes this test and clears the flag below, so after Left, for instance, typing
    // works again.
    if (!exit && full && k >= 32 && k <= 255) {
      con.Bell();
      continue;
    }
    full = false;
    if (!exit && EditKey(ctx, buf, k)) {
      if (f.stay_when_full)
        full = true;
      else
        exit = Exit::kNext;
    }
    if (!exit) continue;
    // Leaving here, before Result and Store, is what drops the contents of the buffer on Esc.
    if (*exit == Exit::kAbandon) return *exit;
    bool ok = true;
    Value result = buf.Result(&ok);
    if (!ok) {  // a date that does not exist: stay in the field
      con.Bell();
      continue;
    }
    // Keys may have touched the buffer and still give the starting value; then nothing is written
    // and *updated is left alone.
    if (buf.changed() && !ExactlyEqual(result, start)) {
      Store(ctx, t, result);
      *updated = true;
    }
    // The check runs after Store, so the callback can read the new value from its target. When it
    // refuses, the loop goes on with the same buffer and cursor.
    if (f.valid && !f.valid()) continue;
    return *exit;
  }
}

// The field after field `i` of `n` once it ended by `exit` (n past the last,
// -1 before the first); `direction` is the way fields are passed over.
int NextField(Exit exit, int i, int n, int* direction) {
  switch (exit) {
    case Exit::kNext:
      // With n = 3 and i = 2 this returns 3, which ends the loop in Run; Up on field 0 ends it in
      // the same way with -1.
      if (i == n - 1) return n;
      *direction = 1;
      return i + 1;
    case Exit::kPrev:
      if (i == 0) return -1;
      *direction = -1;
      return i - 1;
    // The direction is set forward again so that a first field whose `when` refuses is passed over
    // towards the second.
    case Exit::kFirst:
      *direction = 1;
      return 0;
    default:
      return i;
  }
}

}  // namespace

int ReadSession::Run() {
  updated_ = false;
  // The list is moved into a local, so a field that a callback adds during the run waits for the
  // next run and cannot invalidate the references used here.
  std::vector<GetField> fields = std::move(fields_);
  fields_.clear();
  const int n = static_cast<int>(fields.size());
  if (n == 0) return 0;
  int last_key = 0;
  int i = 0;
  int direction = 1;
  int skipped = 0;  // fields passed over in a row because `when` said no
  while (i >= 0 && i < n) {
    GetField& f = fields[i];
    if (f.when && !f.when()) {
      // Ends the read once as many visits in a row as there are fields were refused; otherwise
      // turning round at the top could repeat without end.
      if (++skipped >= n) break;
      i += direction;
      // Going up past the first field turns round. With three fields, Up from field 1 onto a
      // refused field 0 gives -1, which becomes 0 going forward; field 0 is asked again and field
      // 1 becomes active.
      if (i < 0) i = 0, direction = 1;
      continue;
    }
    skipped = 0;
    Target t = Resolve(ctx_, f);
    std::optional<Value> start = t.ok ? Load(ctx_, t, f.name) : std::nullopt;
    if (!start || !Editable(*start)) {
      i += direction;
      continue;
    }
    const Exit exit = EditField(ctx_, f, t, *start, &last_key, &updated_);
    // The field shows its (new or old) value as an inactive field again.
    if (auto v = Load(ctx_, t, f.name)) DisplayGet(ctx_, f.row, f.col, *v, f.picture);
    // Tested after the redisplay above, so the field is shown as inactive on Esc too.
    if (exit == Exit::kAbandon || exit == Exit::kEnd) break;
    i = NextField(exit, i, n, &direction);
  }
  // Set once more at the end, because callbacks may have read keys of their own since the last one
  // seen here.
  ctx_.console().SetLastKey(last_key);
  return last_key;
}

int EditValue(Context& ctx, int row, int col, Value& v, std::string_view picture) {
  ReadSession read(ctx);
  read.Add(GetField::Ref(row, col, &v, std::string(picture)));
  return read.Run();
}

int EditNamed(Context& ctx, int row, int col, std::string_view name, std::string_view picture) {
  ReadSession read(ctx);
  read.Add(GetField::Named(row, col, std::string(name), std::string(picture)));
  return read.Run();
}

int EditCellInPlace(Context& ctx, int area, int field) {
  Console& con = ctx.console();
  // The console position has to be read before Add, whose DisplayGet moves it behind the field.
  GetField f = GetField::OfField(con.Row(), con.Col(), area, field);
  f.stay_when_full = true;
  ReadSession read(ctx);
  read.Add(std::move(f));
  con.SetCursor(1);
  const int key = read.Run();
  // The cursor is switched off whatever its state was before the call.
  con.SetCursor(0);
  return key;
}

}  // namespace velt
