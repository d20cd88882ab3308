/*
 * Offers the journal's sort orders in a drop-down box, where a choice either rebuilds the indexes
 * or puts one order in force. MENUINDEX handles choices until the box returns 0 and builds the
 * lines again after each one. The state they share is the number stored in REGIM_SORT:
 * SetJournalOrder writes it and Lines reads it to place the mark.
 */
#include "cards/menu_index.h"

#include <vector>

#include "cards/select_support.h"
#include "core/config.h"
#include "core/memvars.h"
#include "core/period.h"
#include "runtime/expr/eval_error.h"
#include "runtime/expr/messages.h"
#include "runtime/platform/cp866.h"
#include "ui/common/area_roles.h"
#include "ui/dialogs/dialog_support.h"
#include "ui/hooks/feature_hooks.h"
#include "ui/menu/drop_down.h"
#include "ui/menu/menu_command.h"

namespace velt {
namespace {

constexpr int kTitle = 3;
constexpr std::string_view kRebuild = " Сортировать все ...  "_cp;
constexpr std::string_view kSeparator = "█──────────────────────█"_cp;
constexpr std::string_view kEntryOrder = " поступлению        "_cp;
constexpr std::string_view kInForce = "√"_cp;
constexpr std::string_view kOther = "-";

// A value that is not numeric counts as 0, so the mark then falls on the record order.
int StoredOrder(Context& ctx) {
  const Value v = core::ConfigField(ctx, "REGIM_SORT");
  return v.is_num() ? static_cast<int>(v.num()) : 0;
}

std::vector<BoxLine> Lines(Context& ctx) {
  const int order = StoredOrder(ctx);
  auto line = [&](int k, std::string_view text) {
    return BoxLine::Prompt(" " + std::string(k == order ? kInForce : kOther) + std::string(text));
  };
  std::vector<BoxLine> lines = {BoxLine::Prompt(kRebuild), BoxLine::Separator(kSeparator),
                                line(0, kEntryOrder)};
  const int orders = core::ArrayLength(ctx, "INDEX_PRM");
  for (int k = 1; k <= orders; ++k) lines.push_back(line(k, core::ArrayText(ctx, "INDEX_PRM", k)));
  return lines;
}

// Both index calls run with the asset table selected, and the area selected before is put back
// after them.
void Rebuild(Context& ctx) {
  const int area = ctx.areas().current_number();
  ctx.areas().Select(area::kAssets);
  CREATENTX(ctx, true);
  OPENNTX(ctx);
  ctx.areas().Select(area);
}

// Order `k` (0 record order) in force on the asset table and stored.
void SetJournalOrder(Context& ctx, int k) {
  WorkArea& cfg = ctx.areas().area(area::kConfig);
  // An unused configuration area and a missing field both give -1 and end in the same error,
  // before anything is changed.
  const int f = cfg.used() ? cfg.FieldIndex("REGIM_SORT") : -1;
  if (f < 0) ThrowEval(gen::kNoVar, std::string(msg::kNoVar), "REGIM_SORT");
  const FieldDesc& d = cfg.Field(f);
  ctx.Check([&] { return cfg.Put(f, Value::Num(k, d.width, d.decimals)); });
  // The number is stored before the order is switched, so the choice is kept even when the asset
  // table is not open.
  ctx.Check([&] { return cfg.Commit(); });
  WorkArea& assets = ctx.areas().area(area::kAssets);
  if (assets.used()) ctx.Check([&] { return assets.SetOrder(k); });
}

}  // namespace

std::string MENUINDEX(Context& ctx, int y1, int x1, int y2, int x2) {
  DropDown box(ctx, y1, x1, y2, x2, Lines(ctx));
  for (int item = RememberedItem(ctx, kTitle);;) {
    const int choice = box.Choose(item);
    if (choice == 0) break;
    item = choice;
    // The separator is not counted among the choices: 1 is the rebuild, 2 is order 0 and 5 is
    // order 3, hence the subtraction of 2.
    if (choice == 1)
      Rebuild(ctx);
    else
      SetJournalOrder(ctx, choice - 2);
    ctx.vars().Assign("LEVEL2_3", Value::Int(choice));
    select::SetRetr(ctx, 2);
    CloseBothLevels(ctx);
    box.Restore();
    // Built anew because the mark's place comes from REGIM_SORT, which the choice may just have
    // changed.
    box.SetLines(Lines(ctx));
  }
  return " ";
}

void InstallIndexMenu(Context& ctx) {
  ctx.functions().Register("MENUINDEX", [](Context& c, Args a) {
    auto n = [&](std::size_t i) { return dialog::Pos(dialog::NumArg(a, i, "MENUINDEX")); };
    return Value::Char(MENUINDEX(c, n(0), n(1), n(2), n(3)));
  });
  // The menu hook drops the blank text that MENUINDEX returns to expressions.
  Hooks(ctx).menu_boxes[kTitle] = [](Context& c, int y1, int x1, int y2, int x2) {
    MENUINDEX(c, y1, x1, y2, x2);
  };
}

}  // namespace velt
