/*
 * Turns the ACCO_ arrays into a list of card fields, then shows each one from the current asset
 * record. LoadCardFields fixes the position, the dictionary link and the table field number once;
 * ShownValue, CanEdit and DrawCardField rely on them afterwards. A failed dictionary lookup is
 * remembered in the field itself, so drawing a field also settles whether it can be edited.
 */
#include "cards/card_fields.h"

#include "core/memvars.h"
#include "dictionaries/dict_lookup.h"
#include "dictionaries/dict_source.h"
#include "runtime/value/trim.h"
#include "runtime/widgets/get_read.h"
#include "ui/common/area_roles.h"

namespace velt {
namespace {

constexpr std::string_view kMemoCell = "  <Memo>  ";

std::string Text(Context& ctx, std::string_view array, int i) {
  return AllTrim(core::ArrayText(ctx, array, i));
}

// Elements count from 1, so i = 1 reads items[0]. A missing array, an index out of range or a
// value that is not a number gives 0, and a fraction is dropped.
int ArrayNumber(Context& ctx, std::string_view array, int i) {
  const Value* a = ctx.vars().Find(array);
  if (a == nullptr || !a->is_array() || i < 1 || i > static_cast<int>(a->array()->items.size()))
    return 0;
  const Value& v = a->array()->items[static_cast<std::size_t>(i - 1)];
  return v.is_num() ? static_cast<int>(v.num()) : 0;
}

}  // namespace

std::vector<CardField> LoadCardFields(Context& ctx) {
  std::vector<CardField> out;
  const Value* size = ctx.vars().Find("SIZE_ACCO");
  const int n = size != nullptr && size->is_num() ? static_cast<int>(size->num()) : 0;
  const int y_min = core::IntVar(ctx, "Y_MIN"), x_min = core::IntVar(ctx, "X_MIN");
  WorkArea& assets = ctx.areas().area(area::kAssets);
  for (int i = 1; i <= n; ++i) {
    CardField f;
    f.field = Text(ctx, "ACCO_FLD", i);
    // Kept untrimmed, unlike the other texts, because the label's full length sets the column of
    // the value.
    f.label = core::ArrayText(ctx, "ACCO_NAM", i);
    f.row = y_min + ArrayNumber(ctx, "ACCO_ROW", i);
    f.col = x_min + ArrayNumber(ctx, "ACCO_COL", i);
    f.dict = Text(ctx, "ACCO_DBF", i);
    f.index = Text(ctx, "ACCO_NTX", i);
    f.code = Text(ctx, "ACCO_COD", i);
    f.shown = Text(ctx, "ACCO_SCR", i);
    f.index_in_table = assets.FieldIndex(f.field);
    if (f.index_in_table < 0) {
      ErrorInfo e;
      e.gen_code = gen::kNoVar;
      e.subsystem = "BASE";
      e.description = "Variable does not exist";
      e.operation = f.field;
      e.can_default = true;
      ctx.RaiseError(e);
    }
    out.push_back(std::move(f));
  }
  return out;
}

Value ShownValue(Context& ctx, const CardField& f) {
  // The blanks are as many as the letters of the field's name, since there is no table width to go
  // by: 6 for KREDIT.
  if (f.index_in_table < 0) return Value::Char(std::string(f.field.size(), ' '));
  WorkArea& assets = ctx.areas().area(area::kAssets);
  Value own = assets.Get(f.index_in_table);
  if (!f.has_dictionary()) return own;
  const std::string blanks(kMissingDictionaryWidth, ' ');
  if (f.dictionary_failed || !DictionaryExists(ctx, f.dict)) return Value::Char(blanks);
  Value text = MDICT(ctx, f.shown, own, f.code, f.dict, f.index);
  if (!text.is_nil()) {
    // A dictionary's name longer than the room left of the posting window
    // is cut there, so that the window stays whole.
    const int room = core::IntVar(ctx, "X_MAX") - 34 - f.value_col();
    // With X_MAX 79 and the value at column 20, room is 25, so a name of 30 characters loses its
    // last 5. When room is 0 or less the text is left whole.
    if (text.is_char() && room > 0 && static_cast<int>(text.str().size()) > room)
      return Value::Char(text.str().substr(0, static_cast<std::size_t>(room)));
    return text;
  }
  // Only a nil lookup sets this, and it is mutable so that drawing through a const reference can.
  // Later draws then return blanks without calling MDICT again.
  f.dictionary_failed = true;
  return Value::Char(blanks);
}

bool CanEdit(Context& ctx, const CardField& f) {
  // Tested first, so that -1 never reaches the field lookup below.
  if (f.index_in_table < 0) return false;
  const FieldDesc& d = ctx.areas().area(area::kAssets).Field(f.index_in_table);
  if (d.type == FieldType::kMemo) return false;
  return !f.has_dictionary() || (!f.dictionary_failed && DictionaryExists(ctx, f.dict));
}

void DrawCardField(Context& ctx, const CardField& f, bool current) {
  Console& con = ctx.console();
  con.Write(f.row, f.col, f.label);
  Value v = ShownValue(ctx, f);
  // Tested before `current`, so a memo shows the same marker whether or not the cursor is on it.
  if (v.is_memo()) {
    con.Write(f.row, f.value_col(), kMemoCell);
  } else if (current) {
    DisplayGet(ctx, f.row, f.value_col(), v);
  } else {
    con.Say(f.row, f.value_col(), v);
  }
}

}  // namespace velt
