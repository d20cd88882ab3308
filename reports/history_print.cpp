#include "reports/history_print.h"

#include "cards/card_history.h"
#include "periods/asset_history.h"
#include "periods/period_support.h"
#include "reports/print_engine.h"
#include "reports/report_support.h"
#include "runtime/platform/cp866.h"
#include "runtime/value/number_rules.h"
#include "ui/common/area_roles.h"
#include "ui/dialogs/dialogs.h"
#include "ui/format/value_format.h"

namespace velt {
namespace {

constexpr std::string_view kTemplate = "history.prn";
constexpr std::string_view kNoTemplate = "Нет шаблона печати history.prn"_cp;

// Amounts in the amount format's width and decimals, rounded as a field
// stores them; the configuration record is only read.
class Amounts {
 public:
  explicit Amounts(Context& ctx) {
    WorkArea& cfg = ctx.areas().area(area::kConfig);
    if (const int f = cfg.used() ? cfg.FieldIndex("FORMAT") : -1; f >= 0) {
      width_ = cfg.Field(f).width;
      decimals_ = cfg.Field(f).decimals;
    }
  }
  Value Of(double x) const { return Value::Num(RoundHalfAway(x, decimals_), width_, decimals_); }

 private:
  int width_ = 14, decimals_ = 2;
};

}  // namespace

void HISTLPT1(Context& ctx) {
  ProcScope proc(ctx, "HISTLPT1", __LINE__);
  if (!QUESPRINT(ctx)) return;
  const std::string screen = SaveScreen(ctx);
  MSGWRITE(ctx, VarText(ctx, "MSGPRN"));
  const std::string tmpl = ReadTemplate(ctx, std::string(kTemplate));
  if (tmpl.empty()) {
    WARNWRITE(ctx, kNoTemplate);
    RestoreScreen(ctx, screen);
    return;
  }
  AreaGuard area(ctx);
  ctx.areas().Select(area::kAssets);
  const AssetHistory h = LoadAssetHistory(ctx);
  for (const char* name : {"HMONTH", "HFIRST", "HDEBET", "HKREDIT", "HCHARGE", "HSALDO",
                           "HDIVISION", "HPDEBET", "HPKREDIT", "HPSUMMA", "HCOUNT"})
    proc.Private(name);
  SetVar(ctx, "HCOUNT", Value::Int(static_cast<int64_t>(h.months.size())));
  const Amounts round(ctx);
  const std::string heading = TemplateSection(tmpl, 1), month = TemplateSection(tmpl, 2);
  const std::string posting = TemplateSection(tmpl, 3), end = TemplateSection(tmpl, 4);
  std::string text = STRFRM(ctx, heading);
  for (const HistoryMonth& m : h.months) {
    SetVar(ctx, "HMONTH", Value::Char(HistoryMonthLabel(ctx, m.month)));
    SetVar(ctx, "HFIRST", Value::Bool(m.first));
    SetVar(ctx, "HDEBET", round.Of(m.debet));
    SetVar(ctx, "HKREDIT", round.Of(m.kredit));
    SetVar(ctx, "HCHARGE", round.Of(m.charge));
    SetVar(ctx, "HSALDO", round.Of(m.saldo));
    SetVar(ctx, "HDIVISION", Value::Num(m.division, 0));
    text += STRFRM(ctx, month);
    for (const HistoryPosting& p : m.Others(h.depreciation_account)) {
      SetVar(ctx, "HPDEBET", Value::Num(p.debet, 0));
      SetVar(ctx, "HPKREDIT", Value::Num(p.kredit, 0));
      SetVar(ctx, "HPSUMMA", round.Of(p.summa));
      text += STRFRM(ctx, posting);
    }
  }
  text += STRFRM(ctx, end);
  {
    PrintJob job(ctx);
    MPRINTS(ctx, text);
  }
  RestoreScreen(ctx, screen);
}

void RegisterHistoryPrintFunctions(FunctionTable& table) {
  table.Register("HISTLPT1", [](Context& ctx, Args) {
    HISTLPT1(ctx);
    return Value();
  });
}

}  // namespace velt
