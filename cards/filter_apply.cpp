#include "cards/filter_apply.h"

#include <string>

#include "cards/select_support.h"
#include "core/memvars.h"
#include "runtime/expr/eval_error.h"
#include "runtime/platform/cp866.h"
#include "runtime/value/trim.h"
#include "ui/common/area_roles.h"
#include "ui/dialogs/dialog_support.h"

namespace velt {
namespace {

constexpr std::string_view kTitle = " В Ы Б О Р К А "_cp;
constexpr char kBlock = '\xDB';

std::string ConfigText(Context& ctx, std::string_view field) {
  Value v = core::ConfigField(ctx, field);
  return v.is_char() ? v.str() : std::string();
}

int Centred(double x_srm, std::string_view text) {
  return dialog::Pos(x_srm - static_cast<double>(text.size()) / 2);
}

// Compiles the condition, tries it on the current record and sets it.
void Apply(Context& ctx, WorkArea& a, const std::string& text) {
  WorkAreas& areas = ctx.areas();
  CondFn cond = ctx.eval().ConditionOf(text, area::kAssets);
  // Tried once here: a missing field would otherwise reach the handler
  // again for every record the browse looks at.
  const int saved = areas.current_number();
  areas.Select(area::kAssets);
  Value probe;
  try {
    probe = ctx.eval().Eval(text);
  } catch (...) {
    areas.Select(saved);
    throw;
  }
  areas.Select(saved);
  if (!probe.is_bool()) ThrowEval(gen::kArg, "Filter condition is not logical", text);
  a.SetFilter(std::move(cond), text);
}

}  // namespace

bool ApplyAssetFilter(Context& ctx, std::string_view condition) {
  WorkAreas& areas = ctx.areas();
  WorkArea& a = areas.area(area::kAssets);
  const std::string text(condition);
  bool applied = false;
  ctx.Protect([&] {
    // Whatever the fault, the journal can go on without the selection:
    // "Пропустить" is always offered, never only the end of the program.
    try {
      Apply(ctx, a, text);
    } catch (const EvalError& e) {
      ErrorInfo info = e.info();
      info.can_default = true;
      throw EvalError(std::move(info));
    }
    applied = true;
    return Value();
  });
  if (!applied) a.ClearFilter();
  return applied;
}

void INITFILTER(Context& ctx) {
  ProcScope proc(ctx, "INITFILTER", __LINE__);
  Console& con = ctx.console();
  const int y_max = static_cast<int>(dialog::NumberVar(ctx, "Y_MAX"));
  const int x_min = static_cast<int>(dialog::NumberVar(ctx, "X_MIN"));
  const double x_srm = dialog::NumberVar(ctx, "X_SRM");
  const std::string c = dialog::TextVar(ctx, "C");
  // Across the journal, whatever the window's width.
  const int width = static_cast<int>(dialog::NumberVar(ctx, "X_MAX")) - x_min + 1;

  con.SetColor(c);
  con.Write(y_max - 2, x_min, std::string(static_cast<std::size_t>(width), kBlock));
  con.Write(y_max - 1, x_min + 1, std::string(static_cast<std::size_t>(width - 2), ' '));
  con.SetColor(dialog::TextVar(ctx, "CL"));
  con.Write(y_max - 2, Centred(x_srm, kTitle), kTitle);

  const std::string condition = AllTrim(ConfigText(ctx, "L_FILTER"));
  const Value* size = ctx.vars().Find("SIZE_FILTE");
  const bool criteria = size != nullptr && size->is_num() && size->num() != 0;
  WorkArea& a = ctx.areas().area(area::kAssets);
  if (condition.empty() || !criteria) {
    a.ClearFilter();
  } else {
    ApplyAssetFilter(ctx, condition);
  }
  if (a.used()) ctx.Check([&] { return a.GoTop(); });

  con.SetColor(c);
  // A description longer than the line starts at its left end and is cut at
  // its right end, so that it never overwrites the frame.
  std::string description = AllTrim(ConfigText(ctx, "N_FILTER"));
  int col = Centred(x_srm, description) + 1;
  const int blanks = static_cast<int>(dialog::NumberVar(ctx, "X_MAX")) - x_min - 1;
  if (col < x_min + 1 || static_cast<int>(description.size()) > blanks) {
    col = x_min + 1;
    if (static_cast<int>(description.size()) > blanks)
      description.resize(static_cast<std::size_t>(blanks));
  }
  con.Write(y_max - 1, col, description);
}

}  // namespace velt
