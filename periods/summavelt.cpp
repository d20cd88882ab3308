#include "periods/summavelt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <unordered_map>
#include <vector>

#include "periods/period_support.h"
#include "runtime/platform/cp866.h"
#include "periods/scratch_guard.h"
#include "ui/common/area_roles.h"
#include "ui/dialogs/dialogs.h"
#include "ui/format/amount_format.h"

namespace velt {

namespace {

constexpr const char* kOborotKey = "str(NUMBER)+str(DEBET)+str(KREDIT)";

// The two framed tables of the window, each of two cells: 15 characters as
// drawn for the standard amount format, wider for a wider one.
constexpr int kCell = 15;
constexpr std::string_view kTurnoverHeads[4] = {"     ПРИХОД    "_cp, "    РАСХОД     "_cp,
                                                "   HАЧИСЛЕHО   "_cp, "    СПИСАHО    "_cp};
constexpr std::string_view kBalanceHeads[4] = {"САЛЬДО НА НАЧАЛ"_cp, "САЛЬДО НА КОНЕЦ"_cp,
                                               "ИЗHОС НА НАЧАЛО"_cp, "ИЗHОС НА КОНЕЦ "_cp};

struct TotalsLayout {
  int x1, x2, cell;
  // First column of cell 0..3 (the halves are two frames side by side).
  int CellStart(int i) const { return x1 + 2 + i * (cell + 1) + (i >= 2 ? 1 : 0); }
};

// Cells wide enough for the amount and a blank before it, the window grown
// on both sides by what that adds, as far as the screen (and the shadow of
// two columns at the right) allows.
TotalsLayout LayOut(int x1, int x2, int amount_width, int max_col) {
  for (int cell = std::max(kCell, amount_width + 1); cell > kCell; --cell) {
    const int extra = 4 * (cell - kCell);
    const int nx1 = x1 - extra / 2, nx2 = x2 + (extra - extra / 2);
    if (nx1 >= 0 && nx2 + 2 <= max_col) return {nx1, nx2, cell};
  }
  return {x1, x2, kCell};
}

// A 15-character cell text centred in `cell` characters.
std::string Widen(std::string_view text, int cell) {
  const int pad = cell - static_cast<int>(text.size());
  return std::string(static_cast<std::size_t>(pad / 2), ' ') + std::string(text) +
         std::string(static_cast<std::size_t>(pad - pad / 2), ' ');
}

std::string TableRow(int cell, const std::string_view (&texts)[4]) {
  const std::string_view v = "\xBA", bar = "\xB3";
  std::string row;
  for (int i = 0; i < 4; ++i) {
    row += std::string(i % 2 == 0 ? v : bar) + Widen(texts[i], cell);
    if (i % 2 == 1) row += v;
  }
  return row;
}

std::string Ruled(int cell, std::string_view left, std::string_view fill, std::string_view mid,
                  std::string_view right) {
  std::string line;
  for (int half = 0; half < 2; ++half) {
    line += left;
    for (int i = 0; i < cell; ++i) line += fill;
    line += mid;
    for (int i = 0; i < cell; ++i) line += fill;
    line += right;
  }
  return line;
}

// The totalled turnover of one asset: its account pairs with their sums.
struct PairSum {
  int64_t debet, kredit;  // in units of the fields' last decimal
  double summa;
};
using OborotMap = std::unordered_map<int64_t, std::vector<PairSum>>;

// A key part as its str() text would tell it apart: the value in units of
// the last decimal of the turnover table's field.
struct KeyScale {
  double number = 1, debet = 1, kredit = 1;
};
int64_t KeyPart(double x, double scale) { return static_cast<int64_t>(std::llround(x * scale)); }
double ScaleOf(const FieldDesc& f) { return std::pow(10.0, f.decimals); }

// Totals the turnover table by key into "temp.dbf" (through "temp.ntx") and
// reads the totals back. The scratch files are erased before returning.
bool TotalOborot(Context& ctx, OborotMap* out, KeyScale* scale) {
  WorkAreas& areas = ctx.areas();
  AreaGuard guard(ctx);
  const std::string temp_dbf = areas.PathForNew("temp.dbf");
  const std::string temp_ntx = areas.PathForNew("temp.ntx");
  std::string obor = VarText(ctx, "OBORDBF");

  areas.Select(area::kOborot);
  WorkArea& t = areas.current();
  bool ok = ctx.Check([&] { return t.Use(obor); }) &&
            ctx.Check([&] { return t.CreateIndex("temp.ntx", kOborotKey, ctx.eval().KeyOf(kOborotKey, area::kOborot)); }) &&
            ctx.Check([&] { return t.OpenIndex("temp.ntx"); }) &&
            ctx.Check([&] { return t.SetOrder(1); }) &&
            ctx.Check([&] { return t.Total("temp.dbf", {"SUMMA"}); });
  t.Close();
  if (ok) ok = ctx.Check([&] { return t.Use("temp.dbf"); });
  if (ok) {
    // The totals are read once into memory: one look-up per asset, account
    // and figure, instead of one index seek each.
    int f_n = FieldOrThrow(t, "NUMBER"), f_d = FieldOrThrow(t, "DEBET");
    int f_k = FieldOrThrow(t, "KREDIT"), f_s = FieldOrThrow(t, "SUMMA");
    *scale = {ScaleOf(t.Field(f_n)), ScaleOf(t.Field(f_d)), ScaleOf(t.Field(f_k))};
    out->reserve(t.RecCount() + 16);
    ctx.Check([&] { return t.GoTop(); });
    while (!t.Eof()) {
      // The totals table holds one record per key, in key order.
      (*out)[KeyPart(t.GetNum(f_n), scale->number)].push_back(
          {KeyPart(t.GetNum(f_d), scale->debet), KeyPart(t.GetNum(f_k), scale->kredit),
           t.GetNum(f_s)});
      ctx.Check([&] { return t.Skip(1); });
    }
  }
  t.Close();
  std::error_code ec;
  std::filesystem::remove(temp_dbf, ec);
  std::filesystem::remove(temp_ntx, ec);
  return ok;
}

}  // namespace

bool ComputeTotals(Context& ctx, RegisterTotals* out) {
  WorkAreas& areas = ctx.areas();
  ScratchGuard lock(areas.PathForNew("temp.lck"));
  if (!lock.held()) return false;

  WorkArea& assets = areas.current();
  const int asset_area = areas.current_number();
  WorkArea* config = areas.Find("I");
  int f_cfg_deb = config ? FieldOrThrow(*config, "DEBET") : -1;
  int f_cfg_kre = config ? FieldOrThrow(*config, "KREDIT") : -1;
  double asset_acc = config ? config->GetNum(f_cfg_deb) : 0;
  double wear_acc = config ? config->GetNum(f_cfg_kre) : 0;

  OborotMap turnover;
  KeyScale scale;
  TotalOborot(ctx, &turnover, &scale);

  // The counterpart accounts, in the dictionary's order; one listed twice counts twice.
  std::vector<double> accounts;
  {
    AreaGuard guard(ctx);
    areas.Select(area::kBalans);
    WorkArea& bal = areas.current();
    if (ctx.Check([&] { return bal.Use("balans.dic"); })) {
      ctx.Check([&] { return bal.OpenIndex("balans.ntx", "D1"); });
      int f_d1 = FieldOrThrow(bal, "D1");
      ctx.Check([&] { return bal.GoTop(); });
      while (!bal.Eof()) {
        accounts.push_back(bal.GetNum(f_d1));
        ctx.Check([&] { return bal.Skip(1); });
      }
    }
    bal.Close();
  }
  areas.Select(asset_area);

  // How often each account is listed, by the scale of either side: a
  // counterpart listed twice counts twice. One look-up per asset then gives
  // the same sums as a seek per asset, account and figure.
  std::unordered_map<int64_t, int> listed_debit, listed_credit;
  for (double d1 : accounts) {
    ++listed_debit[KeyPart(d1, scale.debet)];
    ++listed_credit[KeyPart(d1, scale.kredit)];
  }
  auto times = [](const std::unordered_map<int64_t, int>& m, int64_t acc) {
    auto it = m.find(acc);
    return it == m.end() ? 0 : it->second;
  };
  const int64_t asset_d = KeyPart(asset_acc, scale.debet), asset_k = KeyPart(asset_acc, scale.kredit);
  const int64_t wear_d = KeyPart(wear_acc, scale.debet), wear_k = KeyPart(wear_acc, scale.kredit);

  RegisterTotals r;
  int f_num = FieldOrThrow(assets, "NUMBER");
  int f_deb = FieldOrThrow(assets, "DEBET");
  int f_kre = FieldOrThrow(assets, "KREDIT");
  ctx.Check([&] { return assets.GoTop(); });
  while (!assets.Eof()) {
    auto it = turnover.find(KeyPart(assets.GetNum(f_num), scale.number));
    if (it != turnover.end()) {
      for (const PairSum& p : it->second) {
        if (p.debet == asset_d) r.receipts += p.summa * times(listed_credit, p.kredit);
        if (p.kredit == asset_k) r.disposals += p.summa * times(listed_debit, p.debet);
        if (p.kredit == wear_k) r.charged += p.summa * times(listed_debit, p.debet);
        if (p.debet == wear_d) r.written_off += p.summa * times(listed_credit, p.kredit);
      }
    }
    r.opening += assets.GetNum(f_deb);
    r.wear_opening += assets.GetNum(f_kre);
    ctx.Check([&] { return assets.Skip(1); });
  }
  r.closing = r.opening + r.receipts - r.disposals;
  r.wear_closing = r.wear_opening + r.charged - r.written_off;
  *out = r;
  return true;
}

Value SUMMAVELT(Context& ctx, int y1, int x1, int y2, int x2) {
  ProcScope proc(ctx, "SUMMAVELT", __LINE__);
  WorkAreas& areas = ctx.areas();
  WorkArea& assets = areas.current();
  if (assets.RecCount() == 0) {
    WARNWRITE(ctx, "Hечего pасчитывать..."_cp);
    return Value::Char(" ");
  }
  Console& con = ctx.console();
  std::string screen = SaveScreen(ctx);
  MSGWRITE(ctx, "Расчитываю..."_cp);
  std::string old_color = con.SetColor(VarText(ctx, "CW"));
  const int asset_area = areas.current_number();
  const uint32_t saved_rec = assets.RecNo();

  RegisterTotals t;
  bool ok = ComputeTotals(ctx, &t);
  areas.Select(asset_area);
  ctx.Check([&] { return assets.Goto(saved_rec); });
  if (!ok) {
    RestoreScreen(ctx, screen);
    con.SetColor(old_color);
    WARNWRITE(ctx, "Итоги сейчас считает другая копия программы..."_cp);
    return Value::Char(" ");
  }

  // The amount format may be wider than the 14 characters the cells were
  // drawn for: the cells grow with it as far as the screen allows.
  WorkArea* config = areas.Find("I");
  const int f_format = config != nullptr && config->used() ? config->FieldIndex("FORMAT") : -1;
  const int amount_width = f_format >= 0 ? config->Field(f_format).width : kCell - 1;
  const TotalsLayout lay = LayOut(x1, x2, amount_width, con.MaxCol());
  x1 = lay.x1;
  x2 = lay.x2;

  con.SetColor(VarText(ctx, "CW"));
  BOXTENJ(ctx, y1, x1, y2, x2, VarText(ctx, "IBOX"));
  con.SetColor(VarText(ctx, "CL"));
  const int half = 2 * lay.cell + 3;
  const std::string_view asset_title = "ОСНОВНЫЕ СРЕДСТВА"_cp, wear_title = "ИЗНОС"_cp;
  con.Write(y1, x1 + 1 + (half - static_cast<int>(asset_title.size())) / 2, asset_title);
  con.Write(y1, x1 + 1 + half + (half - static_cast<int>(wear_title.size())) / 2, wear_title);
  con.SetColor(VarText(ctx, "CINP"));
  const std::string rule = Ruled(lay.cell, "\xC7", "\xC4", "\xC5", "\xB6");
  const std::string empty = TableRow(lay.cell, {"", "", "", ""});
  const std::string lines[9] = {Ruled(lay.cell, "\xC9", "\xCD", "\xD1", "\xBB"),
                                TableRow(lay.cell, kTurnoverHeads), rule, empty, rule,
                                TableRow(lay.cell, kBalanceHeads), rule, empty,
                                Ruled(lay.cell, "\xC8", "\xCD", "\xCF", "\xBC")};
  for (int i = 0; i < 9; ++i) con.Write(y1 + 1 + i, x1 + 1, lines[i]);

  // Each figure goes through the amount field FORMAT (FormatAmount): stored,
  // then shown as the field reads back. One too wide for the format shows as
  // asterisks and the window stays: nothing is stored, nothing is lost.
  auto show = [&](int row, int cell, double figure) {
    if (f_format < 0) return;
    Amount a = FormatAmount(ctx, figure);
    std::string text = a.text;
    const std::size_t cell_width = static_cast<std::size_t>(lay.cell);
    if (text.size() > cell_width) {
      // Leading blanks give way first; a figure that still does not fit the
      // cell shows as asterisks like any overflow.
      const std::size_t cut = text.size() - cell_width, lead = text.find_first_not_of(' ');
      if (lead != std::string::npos && lead >= cut)
        text.erase(0, cut);
      else
        text.assign(cell_width, '*');
    }
    // Right-aligned in its cell.
    const int col = lay.CellStart(cell) + lay.cell - static_cast<int>(text.size());
    if (a.fits && text.size() == a.text.size())
      con.Say(row, col, a.value);
    else
      con.Write(row, col, text);
  };
  show(y1 + 4, 0, t.receipts);
  show(y1 + 4, 1, t.disposals);
  show(y1 + 4, 2, t.charged);
  show(y1 + 4, 3, t.written_off);
  show(y1 + 8, 0, t.opening);
  show(y1 + 8, 1, t.closing);
  show(y1 + 8, 2, t.wear_opening);
  show(y1 + 8, 3, t.wear_closing);

  con.InKey(0);
  RestoreScreen(ctx, screen);
  con.SetColor(old_color);
  areas.Select(asset_area);
  ctx.Check([&] { return assets.Goto(saved_rec); });
  return Value::Char(" ");
}

void RegisterTotalsFunctions(FunctionTable& table) {
  table.Register("SUMMAVELT", [](Context& ctx, Args a) {
    auto num = [&](std::size_t i, int def) {
      return i < a.size() && a[i].is_num() ? static_cast<int>(a[i].num()) : def;
    };
    return SUMMAVELT(ctx, num(0, 7), num(1, 5), num(2, 17), num(3, 72));
  });
}

}  // namespace velt
