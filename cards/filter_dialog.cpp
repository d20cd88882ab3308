#include "cards/filter_dialog.h"

#include <string>
#include <vector>

#include "cards/filter_apply.h"
#include "cards/filter_text.h"
#include "cards/select_marks.h"
#include "cards/select_support.h"
#include "core/config.h"
#include "core/memvars.h"
#include "dictionaries/dict_lookup.h"
#include "runtime/console/key_codes.h"
#include "runtime/expr/eval_error.h"
#include "runtime/expr/operators.h"
#include "runtime/platform/cp866.h"
#include "runtime/value/number_rules.h"
#include "runtime/value/trim.h"
#include "runtime/widgets/get_read.h"
#include "ui/common/area_roles.h"
#include "ui/dialogs/dialog_support.h"
#include "ui/format/value_format.h"

namespace velt {
namespace {

constexpr std::string_view kTitle = " В Ы Б О Р К А "_cp;
constexpr int kMissingDictionaryWidth = 21;

// One line of the dialog. It stays constant during a call; the value being edited lives apart, in
// the values array at the same index.
struct Criterion {
  enum class Kind { kDictionary, kLogical, kPlain };
  Kind kind = Kind::kPlain;
  std::string field, label, iif, dbf, ntx, cod, scr;
  Value sample;  // the asset field on the current record: type and width
};

// The FILTER_* arrays count from 1 and the result from 0. A SIZE_FILTE that is missing or not
// numeric gives an empty list.
std::vector<Criterion> LoadCriteria(Context& ctx) {
  std::vector<Criterion> out;
  const Value* size = ctx.vars().Find("SIZE_FILTE");
  const int n = size != nullptr && size->is_num() ? static_cast<int>(size->num()) : 0;
  for (int i = 1; i <= n; ++i) {
    Criterion c;
    c.field = AllTrim(core::ArrayText(ctx, "FILTER_FLD", i));
    // Not trimmed here, unlike the texts around it: its full length sets the column of the value,
    // and Build copies it into the description as it stands.
    c.label = core::ArrayText(ctx, "FILTER_NAM", i);
    c.iif = AllTrim(core::ArrayText(ctx, "FILTER_IIF", i));
    c.dbf = AllTrim(core::ArrayText(ctx, "FILTER_DBF", i));
    c.ntx = AllTrim(core::ArrayText(ctx, "FILTER_NTX", i));
    c.cod = AllTrim(core::ArrayText(ctx, "FILTER_COD", i));
    c.scr = AllTrim(core::ArrayText(ctx, "FILTER_SCR", i));
    // A dictionary name wins over an iif text, so a criterion with both is a dictionary one.
    c.kind = !c.dbf.empty()   ? Criterion::Kind::kDictionary
             : !c.iif.empty() ? Criterion::Kind::kLogical
                              : Criterion::Kind::kPlain;
    c.sample = select::AssetField(ctx, c.field);
    out.push_back(std::move(c));
  }
  return out;
}

// The value a criterion starts with, read back from the stored condition.
Value ReadBack(const Criterion& c, const std::vector<std::string>& terms,
               const DateSettings& dates) {
  std::optional<filter::Term> term = filter::FindTerm(terms, c.field);
  // With no term in the stored condition a logical criterion starts as no, the same as one stored
  // as (.not.F).
  if (c.kind == Criterion::Kind::kLogical)
    return Value::Char(
        filter::IifWith(c.iif, c.field, term && term->kind == filter::Term::Kind::kTrue));
  Value v = term ? filter::TermValue(*term, c.sample, dates) : NULVAR(c.sample);
  // Only plain criteria need this: they are edited in place, while a dictionary value is replaced
  // whole by a pick.
  if (c.kind == Criterion::Kind::kPlain && v.is_char() && c.sample.is_char() && v.IsEmpty())
    v = NULVAR(c.sample);  // room to type: the field's width
  return v;
}

// "X->" names the table open in area X; anything else a file that must exist.
bool DictionaryAvailable(Context& ctx, const std::string& dbf) {
  // Matched by form alone: "B->" passes, while "b->" falls through to the file look-up.
  if (dbf.size() >= 3 && dbf[0] >= 'A' && dbf[0] <= 'J' && dbf.compare(1, 2, "->") == 0)
    return true;
  WorkAreas& areas = ctx.areas();
  if (areas.Resolve(dbf)) return true;
  // The extension is added only to a name with no dot in it: "units" is tried again as
  // "units.dbf", "units.dat" is not.
  return dbf.find('.') == std::string::npos && areas.Resolve(dbf + ".dbf").has_value();
}

// What the user sees for a criterion value, before it becomes text.
Value Shown(Context& ctx, const Criterion& c, const Value& v) {
  switch (c.kind) {
    case Criterion::Kind::kDictionary: {
      if (!DictionaryAvailable(ctx, c.dbf))
        return Value::Char(std::string(kMissingDictionaryWidth, ' '));
      return ctx.Protect([&] { return MDICT(ctx, c.scr, v, c.cod, c.dbf, c.ntx); });
    }
    case Criterion::Kind::kLogical:
      // The value is itself an expression, so evaluating iif(.T.,'yes','no') yields the word the
      // user sees.
      return v.is_char() ? ctx.EvalText(v.str()) : Value();
    case Criterion::Kind::kPlain:
      return v;
  }
  return v;
}

// Empty when VARSTR does not give a character value; the menu loop replaces an empty text with one
// blank.
std::string ShownText(Context& ctx, const Value& shown) {
  Value t = VARSTR(shown, ctx.settings().dates);
  return t.is_char() ? t.str() : std::string();
}

// The description's piece for a shown value: a text trimmed in double quotes,
// a number without leading blanks, a date as the date format writes it.
std::string DescribeValue(Context& ctx, const Value& shown) {
  switch (shown.type()) {
    case ValueType::kNumeric:
      return AllTrim(FormatNumber(shown.num(), shown.width(), shown.decimals()));
    case ValueType::kDate:
      return shown.date().ToText(ctx.settings().dates);
    default:
      return "\"" + AllTrim(ShownText(ctx, shown)) + "\"";
  }
}

// Both texts empty stand for no selection, which is what INPFILTER stores after Del.
struct Selection {
  std::string condition, description;
};

// `values` must hold an item for each criterion, since the index is not checked. A numeric QTY of
// 5 followed by a logical USED set to no gives QTY=5.and.(.not.USED).
Selection Build(Context& ctx, const std::vector<Criterion>& criteria, const Array& values) {
  Selection s;
  bool any = false;
  for (std::size_t i = 0; i < criteria.size(); ++i) {
    const Criterion& c = criteria[i];
    const Value& v = values.items[i];
    // A logical criterion holds its iif text, which TermFor would write as a quoted character
    // literal, so yes or no is taken from the prefix of that text instead.
    std::string term = c.kind == Criterion::Kind::kLogical
                           ? filter::LogicalTerm(c.field, v.is_char() && filter::IifIsYes(v.str()))
                           : filter::TermFor(c.field, v, ctx.settings().dates);
    if (term.empty()) continue;
    // The separator depends on whether a term has been written, not on the index, because the
    // leading criteria may have been skipped as empty.
    if (any) {
      s.condition += ".and.";
      s.description += "  ";
    }
    any = true;
    s.condition += term;
    s.description += c.label + " " + DescribeValue(ctx, Shown(ctx, c, v));
  }
  return s;
}

// Enter on criterion `c` (screen row `row`, value column `col`).
void Change(Context& ctx, const Criterion& c, Value& v, int row, int col) {
  Console& con = ctx.console();
  switch (c.kind) {
    case Criterion::Kind::kDictionary: {
      if (!DictionaryAvailable(ctx, c.dbf)) return;
      // The line may have been chosen by its first letter: the look-up must
      // still open its pick list, not take the letter as a typed code.
      con.SetLastKey(key::kEnter);
      Value picked = ctx.Protect(
          [&] { return DICTFIND(ctx, v, c.cod, c.scr, c.label, c.dbf, c.ntx); });
      // A pick is taken only when its type matches. The term is written from the value's type, so
      // a character result for a numeric field would put a quoted text into the condition.
      if (picked.type() == v.type()) v = picked;
      return;
    }
    case Criterion::Kind::kLogical:
      if (v.is_char()) v = Value::Char(filter::ToggleIif(v.str()));
      return;
    case Criterion::Kind::kPlain:
      if (v.is_nil() || v.is_memo()) return;
      con.SetCursor(1);
      // `v` refers to the item in the values array, so the edited value needs no copying back.
      EditValue(ctx, row, col, v);
      con.SetCursor(0);
      return;
  }
}

// A variable that is missing or not logical counts as no request.
bool DeleteAsked(Context& ctx) {
  const Value* v = ctx.vars().Find("DEL_FILTER");
  return v != nullptr && v->is_bool() && v->log();
}

// Stores the texts in I->L_FILTER / I->N_FILTER; false when the condition
// does not fit its field (reported, nothing stored).
bool Store(Context& ctx, const Selection& s) {
  WorkArea& config = ctx.areas().area(area::kConfig);
  const int f_cond = config.FieldIndex("L_FILTER");
  const int f_desc = config.FieldIndex("N_FILTER");
  if (f_cond < 0 || f_desc < 0) ThrowEval(gen::kNoVar, "Variable does not exist", "L_FILTER");
  if (static_cast<int>(s.condition.size()) > config.Field(f_cond).width) {
    ErrorInfo e;
    e.gen_code = gen::kDataWidth;
    e.subsystem = "VELT";
    e.description = "Selection condition does not fit the field";
    e.operation = "L_FILTER";
    e.can_default = true;
    ctx.RaiseError(e);
    return false;
  }
  std::string description = s.description;
  if (static_cast<int>(description.size()) > config.Field(f_desc).width)
    description.resize(static_cast<std::size_t>(config.Field(f_desc).width));
  ctx.Check([&] { return config.Put(f_cond, Value::Char(s.condition)); });
  ctx.Check([&] { return config.Put(f_desc, Value::Char(description)); });
  CommitConfig(ctx);
  return true;
}

}  // namespace

void INPFILTER(Context& ctx, double y1, double x1, double y2, double x2) {
  ProcScope proc(ctx, "INPFILTER", __LINE__);
  select::ScreenKeeper keep(ctx);
  Console& con = ctx.console();
  select::DrawDialog(ctx, y1, x1, y2, x2, kTitle);
  select::DrawLegend(ctx, dialog::Pos(y2), dialog::Pos(x1) + 1,
                     {{"Enter", "Ввод"_cp}, {"DEL", "Удалить"_cp}, {"ESC", "Выход"_cp}});

  const std::vector<Criterion> criteria = LoadCriteria(ctx);
  const Value stored = core::ConfigField(ctx, "L_FILTER");
  const std::vector<std::string> terms =
      filter::SplitTerms(stored.is_char() ? stored.str() : std::string());
  // Item i belongs to criterion i; the loop, Change and Build all rely on this match.
  Value values = Value::NewArray(criteria.size());
  for (std::size_t i = 0; i < criteria.size(); ++i)
    values.array()->items[i] = ReadBack(criteria[i], terms, ctx.settings().dates);
  proc.Private("VAR_FILTER", values);
  proc.Private("DEL_FILTER", Value::Bool(false));
  // A reference into the array held by `values`, which must not be reassigned while the dialog
  // runs.
  Array& items = *values.array();

  const std::string cfr = dialog::TextVar(ctx, "CFR");
  const int top = dialog::Pos(y1), left = dialog::Pos(x1);
  int line = 1;
  // Each pass builds all prompts anew, because the last change may have altered a shown text and
  // its length.
  for (;;) {
    con.SetColor(cfr);
    std::vector<MenuItem> prompts;
    for (std::size_t i = 0; i < criteria.size(); ++i) {
      const int row = top + static_cast<int>(i) + 2;
      con.Write(row, left + 2, criteria[i].label);
      std::string text = ShownText(ctx, Shown(ctx, criteria[i], items.items[i]));
      if (text.empty()) text = " ";
      // With left at 10 and a label of 5 characters, the label fills columns 12 to 16 and the
      // value starts at 18, after one free column.
      prompts.push_back({row, left + 3 + static_cast<int>(criteria[i].label.size()), text, {}});
    }
    // Bound only while the menu waits, so that in the pick list and in the field editor Del keeps
    // its own meaning.
    con.SetKey(key::kDel, [&ctx](int) { DELFILTER(ctx); });
    proc.set_line(__LINE__);
    // Choices count from 1; 0 means the menu was left, either by the user's Esc or by the one
    // DELFILTER puts into the buffer.
    const int choice = con.Menu(prompts, line);
    con.ClearKey(key::kDel);
    if (choice == 0) break;
    line = choice;
    const MenuItem& at = prompts[static_cast<std::size_t>(choice - 1)];
    Change(ctx, criteria[static_cast<std::size_t>(choice - 1)],
           items.items[static_cast<std::size_t>(choice - 1)], at.row, at.col);
  }

  // Esc and Del both end the loop with 0, and only this flag tells them apart.
  const bool removed = DeleteAsked(ctx);
  Selection s = removed ? Selection{} : Build(ctx, criteria, items);
  // The screen is put back before INITFILTER draws the selection line, which a later restore would
  // wipe out.
  keep.RestoreScreen();
  // Del counts as a change by itself, so the marks and the filter are reset even when no condition
  // was stored.
  const bool differs = removed || !stored.is_char() ||
                       !Compare(ctx, NodeKind::kEq, Value::Char(s.condition), stored);
  // INITFILTER reads the condition from the configuration table and not from `s`, so Store has to
  // succeed first.
  if (differs && Store(ctx, s)) {
    MARKRECALL(ctx);
    INITFILTER(ctx);
    select::SetRetr(ctx, 0);
  }
}

void DELFILTER(Context& ctx) {
  if (ctx.vars().Exists("DEL_FILTER")) ctx.vars().Assign("DEL_FILTER", Value::Bool(true));
  ctx.console().Stuff({key::kEsc});
}

}  // namespace velt
