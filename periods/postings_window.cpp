/*
 * Runs a framed list of the current asset's postings on top of work areas 1 and 2.
 * ShowPostingsWindow publishes the frame's corners as privates, has DRAWOBOR paint from them,
 * opens the table through OpenPostings and hands control to Browse. Browse calls back into
 * OBORFUNC, which changes the table and answers with a code telling the list to end, go on or be
 * read again. The asset record in area 1 drives both the filter and the number given to new
 * entries, so it has to stay put while the list is up.
 */
#include "periods/postings_window.h"

#include <string>

#include "dictionaries/dict_lookup.h"
#include "runtime/console/key_codes.h"
#include "runtime/expr/operators.h"
#include "runtime/platform/cp866.h"
#include "runtime/widgets/browse.h"
#include "runtime/widgets/get_read.h"
#include "ui/common/area_roles.h"
#include "ui/dialogs/dialog_support.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/screen_keys.h"
#include "ui/files/file_utils.h"
#include "ui/format/value_format.h"

namespace velt {
namespace {

// Serves twice: as the text handed to SetFilter beside the compiled condition, and as the source
// evaluated when AssetFilter cannot use the direct comparison.
constexpr std::string_view kAssetFilter = "A->NUMBER=B->NUMBER";

// The order is fixed by OBORFUNC, which takes column 1 or 2 as an account and 3 as the amount;
// kHeadings runs parallel to it.
constexpr std::string_view kColumns[] = {"DEBET", "KREDIT", "SUMMA"};
constexpr std::string_view kHeadings[] = {" Дебет"_cp, "Кpедит"_cp, "Сумма"_cp};

// The account picker of the debit and credit columns.
constexpr std::string_view kAccountCode = "D1";
constexpr std::string_view kAccountLine = "strroun(D1)+' '+D2";
constexpr std::string_view kAccountHeading = "Выбеpите счет"_cp;
constexpr std::string_view kAccountDict = "BALANS.DIC";
constexpr std::string_view kAccountIndex = "BALANS.NTX";

// The fallback stands in both for a variable that does not exist and for one that holds something
// other than text.
std::string NameVar(Context& ctx, std::string_view name, std::string_view fallback) {
  const Value* v = ctx.vars().Find(name);
  return v != nullptr && v->is_char() ? v->str() : std::string(fallback);
}

// The filter "A->NUMBER=B->NUMBER" in compiled form: the list's navigation
// tests it on every entry of the table, so it reads the two numbers directly.
CondFn AssetFilter(Context& ctx) {
  WorkArea& a = ctx.areas().area(area::kAssets);
  WorkArea& b = ctx.areas().area(area::kPostings);
  const int fa = a.FieldIndex("NUMBER"), fb = b.FieldIndex("NUMBER");
  // A missing or non-numeric NUMBER on either side falls back to evaluating the filter text with
  // the postings area as its context.
  if (fa < 0 || fb < 0 || a.Field(fa).type != FieldType::kNumeric ||
      b.Field(fb).type != FieldType::kNumeric)
    return ctx.eval().ConditionOf(kAssetFilter, area::kPostings);
  // The field positions are resolved once, but the values are read at each test, so the condition
  // follows whatever record area 1 stands on. The lambda keeps references to both areas and must
  // not outlive them.
  return [&a, &b, fa, fb] { return NumbersEqual(a.GetNum(fa), b.GetNum(fb)); };
}

// Opens the postings table in area 2 with its index and the filter on the
// asset of area 1; false when the table could not be opened.
bool OpenPostings(Context& ctx) {
  ctx.areas().Select(area::kPostings);
  WorkArea& b = ctx.area();
  const std::string dbf = NameVar(ctx, "OBORDBF", "oborot.dbf");
  const std::string ntx = NameVar(ctx, "OBORNTX", "oborot.ntx");
  // On failure area 2 stays selected; ShowPostingsWindow selects the caller's area again on either
  // outcome.
  if (!ctx.Check([&] { return b.Use(dbf); })) return false;
  // An index that fails to open does not close the window: the list then runs without that order
  // being set.
  if (ctx.Check([&] { return b.OpenIndex(ntx); })) ctx.Check([&] { return b.SetOrder(1); });
  b.SetFilter(AssetFilter(ctx), std::string(kAssetFilter));
  // Comes after SetFilter, so that the starting record is sought with the filter in force.
  ctx.Check([&] { return b.GoTop(); });
  return true;
}

// Debit or credit account chosen in the picker (or typed).
void PickAccount(Context& ctx, WorkArea& b, int field) {
  Value old = b.Get(field);
  Value picked =
      DICTFIND(ctx, old, kAccountCode, kAccountLine, kAccountHeading, kAccountDict, kAccountIndex);
  // A result that is not a number leaves the account as it was.
  if (picked.is_num()) ctx.Check([&] { return b.Put(field, picked); });
}

void EditAmount(Context& ctx, int field) {
  EditCellInPlace(ctx, area::kPostings, field);
}

}  // namespace

void DRAWOBOR(Context& ctx) {
  Console& con = ctx.console();
  DRAWBOX(ctx, dialog::NumberVar(ctx, "Y1"), dialog::NumberVar(ctx, "X1"),
          dialog::NumberVar(ctx, "Y2"), dialog::NumberVar(ctx, "X2"), dialog::TextVar(ctx, "DBOX"));
  const int y_max = dialog::IntVar(ctx, "Y_MAX"), x_min = dialog::IntVar(ctx, "X_MIN");
  // Both ends count, hence the + 1: X_MIN 0 and X_MAX 79 give 80 solid blocks. The legend is then
  // written over this bar, starting 15 cells in.
  con.Write(y_max, x_min, std::string(static_cast<std::size_t>(dialog::IntVar(ctx, "X_MAX") - x_min + 1), '\xDB'));
  const std::string saved = con.SetColor(dialog::TextVar(ctx, "CL"));
  WriteScreenLegend(ctx, KeyScreen::kPostings, y_max, x_min + 15,
                    dialog::IntVar(ctx, "X_MAX") - 1);
  con.SetColor(saved);
}

// The key screen is set here only; a direct caller of ShowPostingsWindow does not get it.
void OBOROT(Context& ctx) {
  KeyScreenScope keys(ctx, KeyScreen::kPostings);
  ShowPostingsWindow(ctx, /*enter=*/true);
}

void ShowPostingsWindow(Context& ctx, bool enter) {
  ProcScope proc(ctx, "OBOROT", __LINE__);
  Console& con = ctx.console();
  const int saved_area = ctx.areas().current_number();
  dialog::ColorScope color(con, dialog::TextVar(ctx, "CINP"));
  const int y_min = dialog::IntVar(ctx, "Y_MIN"), y_max = dialog::IntVar(ctx, "Y_MAX");
  const int x_max = dialog::IntVar(ctx, "X_MAX");
  // Taken before DRAWOBOR, which overwrites this row with the key line.
  const std::string bottom = con.SaveRect(y_max, 0, y_max, con.MaxCol());

  // With Y_MIN 1, Y_MAX 24 and X_MAX 79 the frame spans rows 3 to 22 and columns 45 to 78, and the
  // list inside it rows 4 to 21 and columns 46 to 77.
  const int y1 = y_min + 2, x1 = x_max - 34, y2 = y_max - 2, x2 = x_max - 1;
  // DRAWOBOR looks these four up by name, so they must exist before it is called.
  proc.Private("Y1", Value::Int(y1));
  proc.Private("X1", Value::Int(x1));
  proc.Private("Y2", Value::Int(y2));
  proc.Private("X2", Value::Int(x2));
  DRAWOBOR(ctx);

  if (OpenPostings(ctx)) {
    if (!enter) con.Stuff({key::kEsc});
    // Not undone by hand: the ColorScope above puts the caller's colour back on return.
    con.SetColor(dialog::TextVar(ctx, "CL"));
    BrowseSetup setup;
    setup.top = y1 + 1;
    setup.left = x1 + 1;
    setup.bottom = y2 - 1;
    setup.right = x2 - 1;
    for (std::string_view c : kColumns) setup.columns.emplace_back(c);
    for (std::string_view h : kHeadings) setup.headings.emplace_back(h);
    setup.user_fn = [&ctx](int mode, int column) { return OBORFUNC(ctx, mode, column); };
    proc.set_line(__LINE__);
    Browse(ctx, setup);
    ctx.areas().area(area::kPostings).Close();
  }

  con.RestoreRect(y_max, 0, y_max, con.MaxCol(), bottom);
  ctx.areas().Select(saved_area);
}

int OBORFUNC(Context& ctx, int mode, int fld_ptr) {
  if (mode != browse_mode::kException) return browse_ret::kContinue;
  Console& con = ctx.console();
  const int k = con.LastKey();
  // Relies on the postings area being current, as OpenPostings leaves it.
  WorkArea& b = ctx.area();
  if (k == key::kEsc) return browse_ret::kAbort;
  if (k == key::kEnter || ISDATA(k)) {
    // The blank record past the end belongs to no asset.
    if (b.Eof()) return browse_ret::kContinue;
    if (k != key::kEnter) con.PutBack(k);
    if (fld_ptr == 1 || fld_ptr == 2) {
      // Browse columns count from 1 and kColumns from 0: column 2 gives kColumns[1], KREDIT.
      int field = b.FieldIndex(kColumns[fld_ptr - 1]);
      if (field >= 0) PickAccount(ctx, b, field);
    } else if (fld_ptr == 3) {
      int field = b.FieldIndex(kColumns[2]);
      if (field >= 0) EditAmount(ctx, field);
    }
    // The accounts are part of the index order, so an edited entry may have moved and the list has
    // to be read again.
    return browse_ret::kRefresh;
  }
  if (k == key::kIns) {
    WorkArea& assets = ctx.areas().area(area::kAssets);
    const Value number = assets.Get(assets.FieldIndex("NUMBER"));
    int field = b.FieldIndex("NUMBER");
    // Both the field and the asset's number are checked before the append, so that no record is
    // added that could not be given its asset.
    if (field >= 0 && number.is_num() && ctx.Check([&] { return b.AppendBlank(); })) {
      // Until NUMBER is filled in, the new record does not belong to the asset and the filter
      // would hide it.
      ctx.Check([&] { return b.Put(field, number); });
      // Accounts and amount 0, not blanks: other programs read blanks as
      // missing values, and the entry sorts first until its accounts are chosen.
      for (std::string_view name : kColumns) {
        int f = b.FieldIndex(name);
        // The zero is built with the field's own width and decimals.
        if (f >= 0 && b.Field(f).type == FieldType::kNumeric)
          ctx.Check([&] { return b.Put(f, Value::Num(0, b.Field(f).width, b.Field(f).decimals)); });
      }
    }
    return browse_ret::kRefresh;
  }
  if (k == key::kDel) {
    if (!b.Eof()) DELGLOSS(ctx);
    return browse_ret::kRefresh;
  }
  con.Bell();  // no such key in the window
  return browse_ret::kContinue;
}

void RegisterPostingsFunctions(FunctionTable& t) {
  t.Register("OBOROT", [](Context& ctx, Args) {
    OBOROT(ctx);
    return Value();
  });
  t.Register("DRAWOBOR", [](Context& ctx, Args) {
    DRAWOBOR(ctx);
    return Value();
  });
  // The only one of the three that uses its arguments and returns a number; the casts drop any
  // fraction.
  t.Register("OBORFUNC", [](Context& ctx, Args a) {
    return Value::Int(OBORFUNC(ctx, static_cast<int>(dialog::NumArg(a, 0, "OBORFUNC")),
                               static_cast<int>(dialog::NumArg(a, 1, "OBORFUNC"))));
  });
}

}  // namespace velt
