#include "cards/card_form.h"

#include <string>
#include <vector>

#include "cards/card_derived.h"
#include "cards/card_fields.h"
#include "cards/card_history.h"
#include "cards/card_number.h"
#include "core/memvars.h"
#include "core/start_up.h"
#include "dictionaries/dict_lookup.h"
#include "periods/postings_window.h"
#include "runtime/console/key_codes.h"
#include "runtime/platform/cp866.h"
#include "runtime/widgets/get_read.h"
#include "ui/common/area_roles.h"
#include "ui/dialogs/dialog_support.h"
#include "ui/calculator/calculator.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/screen_keys.h"
#include "ui/editor/ed.h"
#include "ui/format/value_format.h"
#include "ui/hooks/feature_hooks.h"

namespace velt {
namespace {

constexpr std::string_view kTitle = " И H В Е H Т А Р H А Я   К А Р Т О Ч К А "_cp;

void SetRetr(Context& ctx, int v) { ctx.vars().Assign("RETR", Value::Int(v)); }

enum class Edit { kSame, kChanged, kRefused };

// Edits field `f` of the current asset. The key that ended the edit is the
// console's last key. A new asset number is refused when another asset has
// it, or kept back when the user declines to carry its postings along.
Edit EditCardField(Context& ctx, const CardField& f) {
  Console& con = ctx.console();
  WorkArea& assets = ctx.areas().area(area::kAssets);
  const Value old = assets.Get(f.index_in_table);
  if (f.has_dictionary()) {
    con.SetPos(f.row, f.value_col());
    Value picked = DICTFIND(ctx, old, f.code, f.shown, f.label, f.dict, f.index);
    if (picked.type() == old.type() && !ExactlyEqual(picked, old))
      ctx.Check([&] { return assets.Put(f.index_in_table, picked); });
  } else {
    con.SetCursor(1);
    con.Write(f.row, f.col, f.label);
    ReadSession read(ctx);
    read.Add(GetField::OfField(f.row, f.value_col(), area::kAssets, f.index_in_table));
    read.Run();
    con.SetCursor(0);
  }
  if (ExactlyEqual(old, assets.Get(f.index_in_table))) return Edit::kSame;
  if (core::Upper(f.field) == "NUMBER" && !SettleNumberChange(ctx, old)) return Edit::kRefused;
  return Edit::kChanged;
}

// F3: the asset's note in the editor, stored through the table engine when
// it changed (RETR 0, so the card writes the record out when it is left).
void EditNotes(Context& ctx) {
  WorkArea& assets = ctx.areas().area(area::kAssets);
  const int f = assets.FieldIndex("NOTES");
  if (f < 0) return;
  const int y_srm = core::IntVar(ctx, "Y_SRM"), x_srm = core::IntVar(ctx, "X_SRM");
  const std::string old = assets.Get(f).str();
  const std::string edited = ED(ctx, y_srm - 5, x_srm - 25, y_srm + 5, x_srm + 25, old);
  if (edited == old) return;
  if (ctx.Check([&] { return assets.Put(f, Value::Char(edited, /*memo=*/true)); })) SetRetr(ctx, 0);
}

// Writes the changed record out: a move off the record and back, with every
// work area committed in between.
void CommitCard(Context& ctx) {
  WorkArea& assets = ctx.areas().area(area::kAssets);
  const uint32_t recno = assets.RecNo();
  ctx.Check([&] { return assets.Skip(1); });
  ctx.Check([&] { return ctx.areas().CommitAll(); });
  ctx.Check([&] { return assets.Goto(recno); });
}

// The card's key loop. Returns when Esc is read.
// The posting window leaves its last view behind, scrolled to wherever an
// edited entry moved in account order; the panel beside the card lists the
// asset's entries from the first again.
void RedrawPostingPanel(Context& ctx) { ShowPostingsWindow(ctx, /*enter=*/false); }

void RunCard(Context& ctx, const std::vector<CardField>& fields, CardEdits& edits) {
  Console& con = ctx.console();
  const int n = static_cast<int>(fields.size());
  if (n == 0) {
    while (con.InKey(0) != key::kEsc) {
    }
    return;
  }
  int cur = 0;
  for (;;) {
    for (const CardField& f : fields) DrawCardField(ctx, f, false);
    for (;;) {
      const CardField& f = fields[static_cast<std::size_t>(cur)];
      DrawCardField(ctx, f, true);
      const int k = con.InKey(0);
      DrawCardField(ctx, f, false);
      if (k == key::kEsc) return;
      if (k == key::kUp || k == key::kLeft) {
        cur = cur == 0 ? n - 1 : cur - 1;
      } else if (k == key::kDown || k == key::kRight) {
        cur = cur == n - 1 ? 0 : cur + 1;
      } else if (k == key::kEnter || ISDATA(k)) {
        // A field that cannot be edited keeps its value and drops a typed
        // key, but Enter or typing still moves on to the next field, as after
        // an edit that changed nothing.
        if (!CanEdit(ctx, f)) {
          con.Stuff({key::kDown});
          continue;
        }
        if (k != key::kEnter) con.PutBack(k);
        const Edit edit = EditCardField(ctx, f);
        if (edit == Edit::kRefused) break;  // the same field, its old value shown
        const bool changed = edit == Edit::kChanged;
        if (changed) SetRetr(ctx, 0);
        const int end = con.LastKey();
        // The figures that follow the one changed, shown at once.
        if (changed && FollowTypedField(ctx, edits, core::Upper(f.field))) {
          SetRetr(ctx, 0);
          for (const CardField& g : fields) DrawCardField(ctx, g, false);
        }
        if (end == key::kEnter || end == key::kDel || ISDATA(end)) {
          con.Stuff({key::kDown});
          if (changed) break;  // redraw every field before the Down is read
        }
      } else if (k == key::kTab) {
        CALCULATOR(ctx);
      } else if (k == key::kF2) {
        OBOROT(ctx);
        RedrawPostingPanel(ctx);
      } else if (k == key::kF3) {
        EditNotes(ctx);
      } else if (k == key::kF5) {
        HISTVELT(ctx);
      } else if (k == key::kF4) {
        if (const auto& raschet = Hooks(ctx).raschet)
          ctx.Protect([&] {
            raschet(ctx);
            return Value();
          });
        else
          WARNWRITE(ctx, "Расчет не подключен"_cp);
        // The calculation may set fields of the asset (the month's tax charge).
        for (const CardField& g : fields) DrawCardField(ctx, g, false);
        OBOROT(ctx);
        RedrawPostingPanel(ctx);
      } else if (k == key::kF1) {
        ShowCurrentKeyHelp(ctx);
      } else {
        con.Bell();  // no such key on the card
      }
    }
  }
}

}  // namespace

void DRAWINP(Context& ctx) { DrawScreenFrame(ctx, kTitle, KeyScreen::kCard); }

void INPVELT(Context& ctx) {
  ProcScope proc(ctx, "INPVELT", __LINE__);
  KeyScreenScope keys(ctx, KeyScreen::kCard);
  Console& con = ctx.console();
  dialog::ColorScope color(con, core::TextVar(ctx, "CINP"));
  const std::string screen = con.SaveRect(0, 0, con.MaxRow(), con.MaxCol());
  const int saved_area = ctx.areas().current_number();
  ctx.areas().Select(area::kAssets);
  DRAWINP(ctx);

  // The postings window is shown and left at once: it stays as a panel.
  proc.set_line(__LINE__);
  ShowPostingsWindow(ctx, /*enter=*/false);

  std::vector<CardField> fields = LoadCardFields(ctx);
  CardEdits edits;
  edits.is_new = TakeNewCard(ctx, ctx.areas().area(area::kAssets).RecNo());
  proc.set_line(__LINE__);
  RunCard(ctx, fields, edits);
  if (CompleteNewCard(ctx, edits)) SetRetr(ctx, 0);

  if (core::IntVar(ctx, "RETR") == 0) CommitCard(ctx);
  con.RestoreRect(0, 0, con.MaxRow(), con.MaxCol(), screen);
  ctx.areas().Select(saved_area);
}

}  // namespace velt
