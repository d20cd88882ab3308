/*
 * Fills a field from a dictionary: the user types the code in place or picks an entry in a browse.
 * DICTFIND puts its arguments and the pending result into private variables, opens the dictionary
 * and runs PickWindow. The browse calls DICTFUNC for keys and refreshes; it reads those privates
 * and leaves the choice in DICT_RETR, which DICTFIND returns. DICTFUNC therefore works only while
 * such privates exist. Screen, colour and work area are put back at the end.
 */
#include <algorithm>
#include <string>

#include "dictionaries/dict_lookup.h"
#include "dictionaries/dict_search.h"
#include "dictionaries/dict_source.h"
#include "runtime/console/key_codes.h"
#include "runtime/platform/cp866.h"
#include "runtime/widgets/browse.h"
#include "runtime/widgets/get_read.h"
#include "ui/dialogs/dialog_support.h"
#include "ui/dialogs/dialogs.h"
#include "ui/format/value_format.h"

namespace velt {
namespace {

constexpr int kSearchWidth = 50;

// Throws for a missing name instead of returning null, so callers can dereference the result at
// once.
Value* Private(Context& ctx, std::string_view name) {
  Value* v = ctx.vars().Find(name);
  if (v == nullptr) ThrowEval(gen::kNoVar, "Variable does not exist", std::string(name));
  return v;
}

std::string PrivateText(Context& ctx, std::string_view name) {
  Value* v = Private(ctx, name);
  return v->is_char() ? v->str() : std::string();
}

// The value of an expression on the current record; a fault goes to the
// handler, whose default value is the result.
Value EvalOnRecord(Context& ctx, const std::string& text) {
  return ctx.Protect([&] { return ctx.eval().Eval(text); });
}

int WidthOf(const Value& v) {
  Value w = LENVAR(v);
  return w.is_num() ? static_cast<int>(w.num()) : 0;
}

// The pick window over the dictionary of the current work area, until
// DICTFUNC ends it.
void PickWindow(Context& ctx, const std::string& fld_list, const std::string& fld_name) {
  Console& con = ctx.console();
  const int y_min = static_cast<int>(dialog::NumberVar(ctx, "Y_MIN"));
  const int y_max = static_cast<int>(dialog::NumberVar(ctx, "Y_MAX"));
  const int x_srm = static_cast<int>(dialog::NumberVar(ctx, "X_SRM"));
  // The width comes from the list text on the current record or from the heading, whichever is
  // longer; other records are not measured.
  int dict_len = std::max(WidthOf(EvalOnRecord(ctx, fld_list)), static_cast<int>(fld_name.size()));
  ctx.vars().Assign("DICT_LEN", Value::Int(dict_len));
  const int half = dict_len / 2;

  con.SetColor(dialog::TextVar(ctx, "CDICT"));
  // With dict_len 31 half is 15; around X_SRM 39 the frame spans columns 22 to 55 and the browse
  // inside it 23 to 54.
  BOXTENJ(ctx, y_min + 3, x_srm - half - 2, y_max - 2, x_srm + half + 1,
          dialog::TextVar(ctx, "IBOX"));
  // The count DICTFUNC compares with. Left at the 0 set by DICTFIND, it would make the first call
  // on a filled dictionary ask for a refresh.
  ctx.vars().Assign("OLD_DICT", Value::Int(LiveRecCount(ctx.area())));

  BrowseSetup setup;
  setup.top = y_min + 4;
  setup.bottom = y_max - 3;
  setup.left = x_srm - half - 1;
  setup.right = x_srm + half;
  setup.columns = {fld_list};
  setup.headings = {fld_name};
  setup.user_fn = [&ctx](int mode, int column) { return DICTFUNC(ctx, mode, column); };
  Browse(ctx, setup);
}

// A typed letter: the next entry (after the current one, round to the
// first) whose text begins with that letter once the code in front of it
// is passed; false, and the entry stays, when none does.
bool ToEntryByLetter(Context& ctx, int k) {
  const unsigned char want = Cp866LetterKey(static_cast<unsigned char>(k));
  if (!Cp866IsAlpha(want)) return false;
  WorkArea& a = ctx.area();
  const std::string list = PrivateText(ctx, "FLD_LIST");
  const uint32_t here = a.RecNo(), count = a.RecCount();
  // Visits each record at most once and the starting one last: from record 3 of 5 in plain order
  // it tries 4, 5, 1, 2, 3.
  for (uint32_t step = 0; step < count; ++step) {
    if (!a.Skip(1).ok()) break;
    if (a.Eof() && !a.GoTop().ok()) break;
    // Still at the end after GoTop means that there is no record to show, so the search stops.
    if (a.Eof()) break;
    Value v = ctx.Protect([&] { return ctx.eval().Eval(list); });
    const std::string text = v.is_char() ? v.str() : std::string();
    for (unsigned char c : text) {
      // The first letter in the text decides: in "012 Станок" the digits and the blank are passed
      // and С is compared. When it differs, the break moves on to the next record.
      if (!Cp866IsAlpha(c)) continue;  // the code and the blanks before the name
      if (Cp866LetterKey(c) == want) return true;
      break;
    }
  }
  (void)a.Goto(here);
  return false;
}

}  // namespace

Value DICTFIND(Context& ctx, const Value& old_retr, std::string_view fld_retr,
               std::string_view fld_list, std::string_view fld_name, std::string_view namedict,
               std::string_view nameindx) {
  ProcScope proc(ctx, "DICTFIND", __LINE__);
  // Privates are visible to the procedures called from here, which is how DICTFUNC, given just a
  // mode and a column, learns the expressions and the old value.
  proc.Private("OLD_RETR", old_retr);
  proc.Private("FLD_RETR", Value::Char(fld_retr));
  proc.Private("FLD_LIST", Value::Char(fld_list));
  proc.Private("FLD_NAME", Value::Char(fld_name));
  proc.Private("NAMEDICT", Value::Char(namedict));
  proc.Private("NAMEINDX", Value::Char(nameindx));
  // Starts as the old value, so a dictionary that does not open leaves the field unchanged.
  proc.Private("DICT_RETR", old_retr);
  proc.Private("VAR_FIND", Value::Char(std::string(kSearchWidth, ' ')));
  proc.Private("OLD_DICT", Value::Int(0));
  Value lst = Value::NewArray(1), nam = Value::NewArray(1);
  lst.array()->items[0] = Value::Char(fld_list);
  nam.array()->items[0] = Value::Char(fld_name);
  proc.Private("DICT_LST", lst);
  proc.Private("DICT_NAM", nam);
  proc.Private("DICT_LEN", Value::Int(0));

  Console& con = ctx.console();
  dialog::ColorScope color(con, con.color().text);
  const int saved_area = ctx.areas().current_number();
  const std::string screen = con.SaveRect(0, 0, con.MaxRow(), con.MaxCol());

  const int last = con.LastKey();
  // Codes 32 to 255 are characters, Cyrillic CP866 letters among them; other keys open the pick
  // window.
  if (last >= 32 && last <= 255) {
    // The user began to type the code: the key waits in the buffer.
    Value v = old_retr;
    con.SetCursor(1);
    proc.set_line(__LINE__);
    EditValue(ctx, con.Row(), con.Col(), v);
    con.SetCursor(0);
    ctx.vars().Assign("DICT_RETR", v);
  } else {
    // Lives to the end of this block, so the dictionary is there for as long as the window is up.
    DictionaryScope dict(ctx, namedict, nameindx);
    if (dict.ok()) {
      proc.set_line(__LINE__);
      PickWindow(ctx, std::string(fld_list), std::string(fld_name));
    }
  }

  Value result = *Private(ctx, "DICT_RETR");
  con.RestoreRect(0, 0, con.MaxRow(), con.MaxCol(), screen);
  ctx.areas().Select(saved_area);
  return result;
}

int DICTFUNC(Context& ctx, int mode, int /*fld_ptr*/) {
  if (mode == browse_mode::kException) {
    switch (ctx.console().LastKey()) {
      case key::kEnter:
        // Evaluated on the highlighted record, so the result can be another field than the one
        // listed.
        ctx.vars().Assign("DICT_RETR", EvalOnRecord(ctx, PrivateText(ctx, "FLD_RETR")));
        return browse_ret::kAbort;
      case key::kDel:
        // Del returns NULVAR of the old value, Esc the old value itself; both close the window.
        ctx.vars().Assign("DICT_RETR", NULVAR(*Private(ctx, "OLD_RETR")));
        return browse_ret::kAbort;
      case key::kF6:
        if (SearchDictionary(ctx, PrivateText(ctx, "FLD_LIST"))) return browse_ret::kRefresh;
        break;
      case key::kEsc:
        ctx.vars().Assign("DICT_RETR", *Private(ctx, "OLD_RETR"));
        return browse_ret::kAbort;
      default: {
        const int k = ctx.console().LastKey();
        // The blank is left out here, though in DICTFIND it starts typing in place. A letter that
        // no entry begins with falls through to the count check below.
        if (k > 32 && k <= 255 && ToEntryByLetter(ctx, k)) return browse_ret::kRefresh;
        break;
      }
    }
  }
  // Another station may have added entries since the rows were drawn.
  const uint32_t count = LiveRecCount(ctx.area());
  const Value* old = Private(ctx, "OLD_DICT");
  if (!old->is_num() || static_cast<uint32_t>(old->num()) != count) {
    // The new count is stored before the refresh is asked for; otherwise each later call would
    // find the same difference and refresh again.
    ctx.vars().Assign("OLD_DICT", Value::Int(count));
    return browse_ret::kRefresh;
  }
  return browse_ret::kContinue;
}

}  // namespace velt
