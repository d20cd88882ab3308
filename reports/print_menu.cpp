/*
 * Shows the print menu and runs the chosen report, then shows the menu again until the answer is
 * 0. The chosen number is the only link between the prompts and the reports: PrintMenuPrompts and
 * the table in RunItem have to keep the same order. MENUPRINT also leaves the number in the memory
 * variables OTWET2 and LEVEL2_4. ACCOLPT1 is one of these reports and can also be called by name
 * through the function table.
 */
#include "reports/print_menu.h"

#include <functional>
#include <iterator>

#include "periods/period_support.h"
#include "reports/grouped_reports.h"
#include "reports/journal_orders.h"
#include "reports/print_engine.h"
#include "reports/report_support.h"
#include "runtime/console/key_codes.h"
#include "runtime/expr/builtins.h"
#include "runtime/platform/cp866.h"
#include "ui/dialogs/dialogs.h"
#include "ui/format/value_format.h"
#include "ui/menu/menu_keys.h"

namespace velt {

namespace {

// Without a work area "I", or when the conversion gives no text, the result is empty and the
// prompt simply ends after its label.
std::string AccountText(Context& ctx, const char* field) {
  WorkArea* config = ctx.areas().Find("I");
  if (!config) return {};
  Value v = VARSTR(config->Get(FieldOrThrow(*config, field)), ctx.settings().dates);
  return v.is_char() ? v.str() : std::string();
}

void RunItem(Context& ctx, int item) {
  static const std::function<void(Context&)> kItems[] = {
      ACCOLPT1, VELTLPT1, OBORBLPT1, OBORALPT1, OPISJLPT1, ORDER1LPT1, ORDER2LPT1, TAXLPT1, RAZNLPT1};
  // Answer 0, which closes the menu, ends here, so MENUPRINT can pass on each answer untested.
  if (item < 1 || item > static_cast<int>(std::size(kItems))) return;
  // Declared outside the report call, so it outlives the PrintJob that the report creates.
  PrintNotice notice(ctx);
  ctx.Protect([&] {
    kItems[item - 1](ctx);
    return Value();
  });
}

}  // namespace

std::vector<std::string> PrintMenuPrompts(Context& ctx) {
  return {std::string(" Инвентаpная каpточка "_cp),
          std::string(" Амоpтизац. ведомость "_cp),
          std::string(" Обоpот по балансовой "_cp),
          std::string(" Обоpот по амоpтизации"_cp),
          std::string(" Опись основных сp-ств"_cp),
          std::string(" Ведомость-ордер"_cp) + AccountText(ctx, "DEBET"),
          std::string(" Ведомость-ордер"_cp) + AccountText(ctx, "KREDIT"),
          std::string(" Налоговый регистр    "_cp),
          std::string(" Разницы учета        "_cp)};
}

std::string MENUPRINT(Context& ctx, int y1, int x1, int y2, int x2) {
  Console& con = ctx.console();
  con.SetColor(VarText(ctx, "CMENU"));
  BOXTENJ(ctx, y1, x1, y2, x2, VarText(ctx, "TBOX"));
  SetVar(ctx, "LEVEL", Value::Int(2));
  int current = static_cast<int>(VarNumber(ctx, "LEVEL2_4"));
  int otwet = 0;
  do {
    con.SetColor(VarText(ctx, "CMENU"));
    std::vector<MenuItem> items;
    int row = y1 + 1;
    // Built anew on each pass, so the account texts show what "I" holds now, even after a report
    // has run.
    for (std::string& p : PrintMenuPrompts(ctx)) items.push_back({row++, x1 + 1, std::move(p), ""});
    ONKEYMENUD(ctx);
    otwet = con.Menu(items, current);
    OFKEYMENUD(ctx);
    SetVar(ctx, "OTWET2", Value::Int(otwet));
    // Taken while the box is still on screen and before the report draws, so restoring it brings
    // the menu back.
    const std::string trepage = SaveScreen(ctx);
    RunItem(ctx, otwet);
    // A 0 is not stored: after item 3 and then Esc, LEVEL2_4 is still 3 and the next opening
    // starts there.
    if (otwet != 0) {
      SetVar(ctx, "LEVEL2_4", Value::Int(otwet));
      current = otwet;
    }
    RestoreScreen(ctx, trepage);
  } while (otwet != 0);
  return " ";
}

void ACCOLPT1(Context& ctx) {
  ProcScope proc(ctx, "ACCOLPT1", __LINE__);
  if (!QUESPRINT(ctx)) return;
  MSGWRITE(ctx, VarText(ctx, "MSGPRN"));
  const std::string tmpl = ReadTemplate(ctx, "account.prn");
  // A missing or empty template ends the report before a print job is started.
  if (tmpl.empty()) return;
  WorkArea& assets = ctx.area();
  const uint32_t nz = assets.RecNo();
  proc.Private("NN", Value::Int(1));
  proc.Private("NZ", Value::Int(nz));
  const bool marks = VarNumber(ctx, "MARK") != 0;
  if (marks) ctx.Check([&] { return assets.GoTop(); });
  PrintJob job(ctx);
  const TemplateForm card(tmpl);
  int nn = 1;
  while (!assets.Eof()) {
    // The deleted flag serves as the mark here: with MARK on, only flagged records are printed;
    // without it the current record is printed whatever its flag.
    if (assets.Deleted() || !marks) {
      if (!MPRINTS(ctx, card.Fill(ctx))) break;
    }
    if (!marks) break;
    if (!ctx.Check([&] { return assets.Skip(1); })) break;
    // Counts skipped records too: if only the first and third records are flagged, their cards get
    // NN 1 and 3.
    SetVar(ctx, "NN", Value::Int(++nn));
  }
  // Reached after a refused print or a failed skip as well, since the loop leaves by break.
  ctx.Check([&] { return assets.Goto(nz); });
}

void RegisterPrintMenuFunctions(FunctionTable& t) {
  t.Register("MENUPRINT", [](Context& c, Args a) {
    // Supplies a default for each argument not given, so MENUPRINT() draws the box from (2, 41) to
    // (10, 64).
    auto n = [&](std::size_t i, int def) {
      return builtin::Has(a, i) ? static_cast<int>(builtin::Num(a, i, "MENUPRINT")) : def;
    };
    return Value::Char(MENUPRINT(c, n(0, 2), n(1, 41), n(2, 10), n(3, 64)));
  });
  t.Register("ACCOLPT1", [](Context& c, Args) {
    ACCOLPT1(c);
    return Value();
  });
}

}  // namespace velt
