#include <optional>
#include <string>
#include <vector>

#include "cards/card_derived.h"
#include "cards/card_form.h"
#include "cards/filter_text.h"
#include "core/memvars.h"
#include "runtime/platform/cp866.h"
#include "runtime/value/trim.h"
#include "ui/common/area_roles.h"
#include "ui/dialogs/dialogs.h"

namespace velt {
namespace {

constexpr std::string_view kNewTitle = " С О З Д А Т Ь "_cp;
constexpr std::string_view kNewQuestion = "Новую каpточку?"_cp;
constexpr std::string_view kCreating = "Создаю..."_cp;

// A character field of the configuration table without surrounding blanks.
std::string ConfigText(Context& ctx, std::string_view field) {
  const Value v = core::ConfigField(ctx, field);
  return v.is_char() ? AllTrim(v.str()) : std::string();
}

// Fills the new record from the stored selection so that it passes it: each
// criterion's field gets the value of the term that names it; a logical
// field without a term becomes false, any other stays blank.
void FillFromSelection(Context& ctx, WorkArea& assets) {
  const Value* size = ctx.vars().Find("SIZE_FILTE");
  const int n = size != nullptr && size->is_num() ? static_cast<int>(size->num()) : 0;
  if (n == 0) return;
  if (ConfigText(ctx, "N_FILTER").empty()) return;  // no selection in force
  const std::vector<std::string> terms = filter::SplitTerms(ConfigText(ctx, "L_FILTER"));
  for (int i = 1; i <= n; ++i) {
    const std::string name = AllTrim(core::ArrayText(ctx, "FILTER_FLD", i));
    const int field = assets.FieldIndex(name);
    if (field < 0) continue;
    const Value blank = assets.Get(field);
    std::optional<Value> v;
    if (std::optional<filter::Term> term = filter::FindTerm(terms, name))
      v = filter::TermValue(*term, blank, ctx.settings().dates);
    else if (blank.is_bool())
      v = Value::Bool(false);
    if (v && v->type() == blank.type()) ctx.Check([&] { return assets.Put(field, *v); });
  }
}

}  // namespace

bool NEWVELT(Context& ctx) {
  ProcScope proc(ctx, "NEWVELT", __LINE__);
  Console& con = ctx.console();
  const std::string screen = con.SaveRect(0, 0, con.MaxRow(), con.MaxCol());
  auto restore = [&] { con.RestoreRect(0, 0, con.MaxRow(), con.MaxCol(), screen); };
  if (!YES_OR_NO(ctx, kNewTitle, kNewQuestion, 1)) {
    restore();
    return false;
  }
  MSGWRITE(ctx, kCreating);
  WorkArea& assets = ctx.areas().area(area::kAssets);
  if (!ctx.Check([&] { return assets.AppendBlank(); })) {
    restore();
    return false;
  }
  // Numbers, not blanks, in every numeric field; then the selection's values.
  FillNewRecord(ctx, assets);
  FillFromSelection(ctx, assets);
  NoteNewCard(ctx, assets.RecNo());
  ctx.vars().Assign("RETR", Value::Int(0));
  restore();
  return true;
}

}  // namespace velt
