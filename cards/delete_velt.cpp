#include "cards/delete_velt.h"

#include <set>

#include "cards/select_support.h"
#include "runtime/expr/eval_error.h"
#include "runtime/platform/cp866.h"
#include "ui/common/area_roles.h"
#include "ui/dialogs/dialog_support.h"
#include "ui/dialogs/dialogs.h"

namespace velt {
namespace {

constexpr std::string_view kTitle = " У Д А Л И Т Ь "_cp;
constexpr std::string_view kQuestion = "Лицевые счета?"_cp;
constexpr std::string_view kDeleting = "Ждите... Удаляю..."_cp;
constexpr const char* kPostingsKey = "str(NUMBER)+str(DEBET)+str(KREDIT)";

int NumberField(WorkArea& a) {
  int i = a.FieldIndex("NUMBER");
  if (i < 0) ThrowEval(gen::kNoVar, "Variable does not exist", "NUMBER");
  return i;
}

// Numbers of the marked assets that no remaining asset carries. The whole
// table is read by record number, so the selection in force hides nothing.
// With `only` (a record number) that record alone is to go: a mark on any
// other, which the counter did not show, is taken off, so that Del deletes
// exactly what the screen said.
std::set<double> DoomedNumbers(Context& ctx, WorkArea& assets, int number, uint32_t only) {
  std::set<double> removed, kept;
  const uint32_t count = assets.RecCount();
  for (uint32_t r = 1; r <= count; ++r) {
    if (!ctx.Check([&] { return assets.Goto(r); })) continue;
    if (only != 0 && r != only && assets.Deleted()) ctx.Check([&] { return assets.Recall(); });
    (assets.Deleted() ? removed : kept).insert(assets.GetNum(number));
  }
  for (double n : kept) removed.erase(n);
  return removed;
}

// Marks exactly the postings of `doomed`; every other posting loses a mark
// it may carry, so the pack removes nothing else.
void MarkPostings(Context& ctx, WorkArea& ob, int number, const std::set<double>& doomed) {
  const uint32_t count = ob.RecCount();
  for (uint32_t r = 1; r <= count; ++r) {
    if (!ctx.Check([&] { return ob.Goto(r); })) continue;
    bool doom = doomed.count(ob.GetNum(number)) != 0;
    if (doom && !ob.Deleted()) ctx.Check([&] { return ob.Delete(); });
    if (!doom && ob.Deleted()) ctx.Check([&] { return ob.Recall(); });
  }
}

}  // namespace

void DELVELT(Context& ctx) {
  ProcScope proc(ctx, "DELVELT", __LINE__);
  select::ScreenKeeper keep(ctx);
  if (!YES_OR_NO(ctx, kTitle, kQuestion, 2)) {
    select::SetRetr(ctx, 1);
    return;
  }
  MSGWRITE(ctx, kDeleting);

  WorkAreas& areas = ctx.areas();
  WorkArea& assets = areas.area(area::kAssets);
  WorkArea& ob = areas.area(area::kPostings);
  const int a_number = NumberField(assets);
  areas.Select(area::kPostings);
  bool open = ctx.Check([&] { return ob.Use(dialog::TextVar(ctx, "OBORDBF")); }) &&
              ctx.Check([&] { return ob.OpenIndex(dialog::TextVar(ctx, "OBORNTX"), kPostingsKey); });
  if (!open || ob.FieldIndex("NUMBER") < 0) {
    ob.Close();
    select::SetRetr(ctx, 1);
    if (open) ThrowEval(gen::kNoVar, "Variable does not exist", "NUMBER");
    return;
  }
  const int o_number = ob.FieldIndex("NUMBER");

  uint32_t only = 0;
  if (select::MarkCount(ctx) == 0) {
    if (!assets.Eof() && ctx.Check([&] { return assets.Delete(); })) only = assets.RecNo();
    // No current asset and nothing counted: nothing is to go.
    if (only == 0) only = assets.RecCount() + 1;
  } else {
    select::SetMarkCount(ctx, 0);
  }

  MarkPostings(ctx, ob, o_number, DoomedNumbers(ctx, assets, a_number, only));
  ctx.Check([&] { return ob.Pack(); });
  ob.Close();
  areas.Select(area::kAssets);
  ctx.Check([&] { return assets.Pack(); });
  ctx.Check([&] { return assets.GoTop(); });
  select::SetRetr(ctx, 2);
}

}  // namespace velt
