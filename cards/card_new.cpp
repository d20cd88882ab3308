#include <optional>
#include <string>
#include <vector>

#include "cards/card_form.h"
#include "cards/card_prefill.h"
#include "core/memvars.h"
#include "runtime/platform/cp866.h"
#include "ui/dialogs/dialogs.h"

namespace velt {
namespace {

constexpr int kAssetArea = 1;
constexpr std::string_view kNewTitle = " С О З Д А Т Ь "_cp;
constexpr std::string_view kNewQuestion = "Новую каpточку?"_cp;
constexpr std::string_view kCreating = "Создаю..."_cp;

// Fills the new record from the stored selection so that it passes it: each
// criterion's field gets the value of the term that names it; a logical
// field without a term becomes false, any other stays blank.
void FillFromSelection(Context& ctx, WorkArea& assets) {
  const Value* size = ctx.vars().Find("SIZE_FILTE");
  const int n = size != nullptr && size->is_num() ? static_cast<int>(size->num()) : 0;
  if (n == 0) return;
  if (core::AllTrim(core::ConfigField(ctx, "N_FILTER").is_char()
                        ? core::ConfigField(ctx, "N_FILTER").str()
                        : std::string())
          .empty())
    return;
  const Value stored = core::ConfigField(ctx, "L_FILTER");
  const std::vector<std::string> terms =
      SplitSelection(core::AllTrim(stored.is_char() ? stored.str() : std::string()));
  for (int i = 1; i <= n; ++i) {
    const int field = assets.FieldIndex(core::AllTrim(core::ArrayText(ctx, "FILTER_FLD", i)));
    if (field < 0) continue;
    const FieldDesc& desc = assets.Field(field);
    std::optional<Value> v = ValueFromTerms(terms, desc, ctx.settings().dates);
    if (!v && desc.type == FieldType::kLogical) v = Value::Bool(false);
    if (v) ctx.Check([&] { return assets.Put(field, *v); });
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
  WorkArea& assets = ctx.areas().area(kAssetArea);
  if (!ctx.Check([&] { return assets.AppendBlank(); })) {
    restore();
    return false;
  }
  FillFromSelection(ctx, assets);
  ctx.vars().Assign("RETR", Value::Int(0));
  restore();
  return true;
}

}  // namespace velt
