#include "periods/summavelt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "periods/amount_units.h"
#include "runtime/table/plain_number.h"
#include "periods/period_support.h"
#include "runtime/platform/cp866.h"
#include "periods/scratch_guard.h"
#include "ui/common/area_roles.h"
#include "ui/dialogs/dialogs.h"
#include "ui/format/amount_format.h"

namespace velt {

namespace {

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

// A key part as its str() text would tell it apart: the value in units of
// the last decimal of the postings table's field.
struct KeyScale {
  double number = 1, debet = 1, kredit = 1;
};
// Rounds half away from zero as llround does, without the library call for
// the values a field can hold (the turnover pass does four per posting).
int64_t KeyPart(double x, double scale) {
  const double v = x * scale;
  if (!(std::fabs(v) < 0x1p52)) return static_cast<int64_t>(std::llround(v));
  const auto t = static_cast<int64_t>(v);  // toward zero; v - t is exact here
  const double rest = v - static_cast<double>(t);
  return rest >= 0.5 ? t + 1 : rest <= -0.5 ? t - 1 : t;
}
double ScaleOf(const FieldDesc& f) { return std::pow(10.0, f.decimals); }

// The key parts of one short field of the postings table, remembered by
// the field's bytes: accounts take a handful of values and an asset's
// postings follow one another, so most postings need no number parsed.
class FieldKeys {
 public:
  FieldKeys(const WorkArea& t, int field, double scale)
      : t_(t), field_(field), decimals_(t.Field(field).decimals), scale_(scale) {}
  int64_t Of() {
    const std::string_view raw = t_.GetRaw(field_);
    if (raw.size() > sizeof(uint64_t)) return Parse(raw);
    uint64_t bytes = 0;  // the field's width is fixed: equal bytes, equal text
    switch (raw.size()) {  // copies of a known size, done in registers
      case 8: std::memcpy(&bytes, raw.data(), 8); break;
      case 7: std::memcpy(&bytes, raw.data(), 7); break;
      case 6: std::memcpy(&bytes, raw.data(), 6); break;
      case 5: std::memcpy(&bytes, raw.data(), 5); break;
      case 4: std::memcpy(&bytes, raw.data(), 4); break;
      case 3: std::memcpy(&bytes, raw.data(), 3); break;
      case 2: std::memcpy(&bytes, raw.data(), 2); break;
      case 1: std::memcpy(&bytes, raw.data(), 1); break;
      default: break;
    }
    Slot& slot = slots_[(bytes * 0x9E3779B97F4A7C15ull) >> 60];
    if (!slot.used || slot.bytes != bytes) slot = {bytes, Parse(raw), true};
    return slot.key;
  }

 private:
  struct Slot {
    uint64_t bytes = 0;
    int64_t key = 0;
    bool used = false;
  };
  // The field's text in units of its last decimal is the key (the value
  // times its scale, rounded): read from the bytes where they allow.
  int64_t Parse(std::string_view raw) const {
    int64_t units;
    if (decimals_ >= 0 && AmountUnits(raw, decimals_, &units)) return units;
    return KeyPart(t_.GetNum(field_), scale_);
  }

  const WorkArea& t_;
  int field_;
  int decimals_;
  double scale_;
  Slot slots_[16];
};

// How many times the journal shows each asset number (a number on two
// records counts twice): a byte per number in a flat table for the usual
// numbers, a map for the rest and for counts past 254.
class ShownCounts {
 public:
  explicit ShownCounts(uint32_t records)
      : dense_limit_(std::max<int64_t>(int64_t{1} << 16, int64_t{4} * records)) {}
  void Add(int64_t key) {
    if (key >= 0 && key < dense_limit_) {
      const auto i = static_cast<std::size_t>(key);
      if (i >= dense_.size()) dense_.resize(std::max(i + 1, dense_.size() * 2), 0);
      if (dense_[i] < kSpill) {
        ++dense_[i];
        return;
      }
    }
    ++spilled_[key];
  }
  int64_t Of(int64_t key) const {
    int64_t n = 0;
    if (key >= 0 && static_cast<uint64_t>(key) < dense_.size()) {
      n = dense_[static_cast<std::size_t>(key)];
      if (n < kSpill) return n;
    }
    if (spilled_.empty()) return n;
    auto it = spilled_.find(key);
    return it == spilled_.end() ? n : n + it->second;
  }

 private:
  static constexpr uint8_t kSpill = 255;
  int64_t dense_limit_;
  std::vector<uint8_t> dense_;
  std::unordered_map<int64_t, int64_t> spilled_;
};

// How often "balans.dic" lists each account: a counterpart listed twice counts twice.
using Listed = std::unordered_map<int64_t, int>;
int Times(const Listed& m, int64_t acc) {
  auto it = m.find(acc);
  return it == m.end() ? 0 : it->second;
}

// One of the four turnover figures. Amounts are whole numbers of units of
// SUMMA's last decimal, so their sum is exact whatever the order of the
// postings; an amount too large for a double's whole numbers is summed as a
// binary fraction beside them.
struct Figure {
  __int128 units = 0;
  double approx = 0;
  double Value(double unit) const { return static_cast<double>(units) / unit + approx; }
};

// A posting's amount, added to the figures it belongs to.
struct PostingAmount {
  int64_t units = 0;
  double approx = 0;  // when the amount has no exact units
  void AddTo(Figure& f, int64_t times) const {
    if (times == 0) return;
    f.units += static_cast<__int128>(units) * times;
    if (approx != 0) f.approx += approx * static_cast<double>(times);
  }
};

// The turnover figures of the postings whose bytes decide them: the asset
// number, the accounts and the amount each read as whole units from the
// record (AmountUnits). Exact integer sums, so blocks of postings summed on
// other threads give the very figures of one pass in record order; a
// posting the bytes do not decide stops the pass, and the caller reads it
// the general way before the pass goes on.
class TurnoverPass final : public WorkArea::RecordVisitor, public WorkArea::BlockVisitor {
 public:
  struct Field {
    uint32_t offset = 0, width = 0;
    int decimals = 0;
  };
  enum { kReceipts, kDisposals, kCharged, kWrittenOff, kFigures };
  Field number, debet, kredit, summa;
  const ShownCounts* shown = nullptr;
  const Listed* listed_debit = nullptr;
  const Listed* listed_credit = nullptr;
  int64_t asset_d = 0, asset_k = 0, wear_d = 0, wear_k = 0;
  Figure* figures = nullptr;  // kFigures of them

  static Field FieldOf(const WorkArea& a, int i) {
    return {a.FieldOffset(i), static_cast<uint32_t>(a.Field(i).width), a.Field(i).decimals};
  }

  bool Visit(const char* rec) override { return !Add(rec, figures); }
  WorkArea::BlockVisitor* blocks() override { return this; }
  void PrepareSlots(unsigned n) override { slots_.resize(n); }
  uint32_t Decide(unsigned slot, const char* first, uint32_t n, uint32_t stride) override {
    Slot& sl = slots_[slot];
    sl = Slot{};
    uint32_t i = 0;
    for (const char* rec = first; i < n && Add(rec, sl.f); ++i, rec += stride) {
    }
    return i;
  }
  void Take(unsigned slot) override {
    for (int k = 0; k < kFigures; ++k) figures[k].units += slots_[slot].f[k].units;
  }

 private:
  static bool Units(const char* rec, const Field& f, int64_t* out) {
    return AmountUnits(std::string_view(rec + f.offset, f.width), f.decimals, out);
  }
  // False when the bytes do not decide the posting; nothing is added then.
  bool Add(const char* rec, Figure* f) const {
    int64_t num;
    if (!Units(rec, number, &num)) return false;
    const int64_t times = shown->Of(num);
    if (times == 0) return true;
    int64_t d, k;
    if (!Units(rec, debet, &d) || !Units(rec, kredit, &k)) return false;
    if (!(d == asset_d || k == asset_k || k == wear_k || d == wear_d)) return true;
    PostingAmount a;
    if (!Units(rec, summa, &a.units)) return false;
    if (d == asset_d) a.AddTo(f[kReceipts], times * Times(*listed_credit, k));
    if (k == asset_k) a.AddTo(f[kDisposals], times * Times(*listed_debit, d));
    if (k == wear_k) a.AddTo(f[kCharged], times * Times(*listed_debit, d));
    if (d == wear_d) a.AddTo(f[kWrittenOff], times * Times(*listed_credit, k));
    return true;
  }
  struct Slot {
    Figure f[kFigures];
  };
  std::vector<Slot> slots_;
};

// The register's pass over assets in record order (no order, no filter):
// the number's key and the two balances read from the bytes, on helper
// threads for a long table, and taken in record order, so the balances are
// summed in the very order of a walk. An asset the bytes do not decide
// stops the pass; the caller reads it the general way.
class AssetPass final : public WorkArea::RecordVisitor, public WorkArea::BlockVisitor {
 public:
  TurnoverPass::Field number, debet, kredit;
  ShownCounts* shown = nullptr;
  double* opening = nullptr;
  double* wear_opening = nullptr;

  bool Visit(const char* rec) override {
    Asset a;
    if (!Read(rec, &a)) return true;
    Add(a);
    return false;
  }
  WorkArea::BlockVisitor* blocks() override { return this; }
  void PrepareSlots(unsigned n) override { slots_.resize(n); }
  uint32_t Decide(unsigned slot, const char* first, uint32_t n, uint32_t stride) override {
    std::vector<Asset>& out = slots_[slot];
    out.clear();
    uint32_t i = 0;
    for (const char* rec = first; i < n; ++i, rec += stride) {
      Asset a;
      if (!Read(rec, &a)) break;
      out.push_back(a);
    }
    return i;
  }
  void Take(unsigned slot) override {
    for (const Asset& a : slots_[slot]) Add(a);
  }

 private:
  struct Asset {
    int64_t number;
    double debet, kredit;
  };
  bool Read(const char* rec, Asset* a) const {
    const char* n = rec + number.offset;
    const char* d = rec + debet.offset;
    const char* k = rec + kredit.offset;
    return AmountUnits(std::string_view(n, number.width), number.decimals, &a->number) &&
           Balance(d, debet.width, &a->debet) && Balance(k, kredit.width, &a->kredit);
  }
  // A balance as the engine reads it: the plain spelling, or blanks for 0.
  static bool Balance(const char* p, uint32_t width, double* out) {
    if (ParsePlainNumber(p, p + width, out)) return true;
    for (uint32_t i = 0; i < width; ++i)
      if (p[i] != ' ') return false;
    *out = 0;
    return true;
  }
  void Add(const Asset& a) {
    shown->Add(a.number);
    *opening += a.debet;
    *wear_opening += a.kredit;
  }
  std::vector<std::vector<Asset>> slots_;
};

// Whether a pass over the bytes is still worth starting: one that stops
// soon after it starts (records the bytes do not decide, close together)
// costs more than the records it reads; after a few such, the loop reads
// every record the general way.
class PassWorth {
 public:
  bool on() const { return short_runs_ < kShortRuns; }
  void StoppedAt(uint32_t from, uint32_t at) {
    if (at - from < kLongRun) ++short_runs_;
  }

 private:
  static constexpr uint32_t kLongRun = 8192;
  static constexpr int kShortRuns = 8;
  int short_runs_ = 0;
};

// Skip(1) as ctx.Check runs it, the handler called only when the step
// fails: the failed step counts as Check's first try, a retry steps again.
bool SkipChecked(Context& ctx, WorkArea& a) {
  Status step = a.Skip(1);
  if (step.ok()) return true;
  return ctx.Check([&, first = true]() mutable {
    if (!std::exchange(first, false)) step = a.Skip(1);
    return step;
  });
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

  // The postings table, read in record order below: a posting's number and
  // accounts are told apart as their str() texts would (KeyPart).
  WorkArea& postings = areas.area(area::kPostings);
  KeyScale scale;
  int number_decimals = 0;
  double unit = 1;
  int f_n = -1, f_d = -1, f_k = -1, f_s = -1;
  {
    AreaGuard guard(ctx);
    areas.Select(area::kPostings);
    const std::string obor = VarText(ctx, "OBORDBF");
    if (ctx.Check([&] { return postings.Use(obor); })) {
      f_n = FieldOrThrow(postings, "NUMBER");
      f_d = FieldOrThrow(postings, "DEBET");
      f_k = FieldOrThrow(postings, "KREDIT");
      f_s = FieldOrThrow(postings, "SUMMA");
      scale = {ScaleOf(postings.Field(f_n)), ScaleOf(postings.Field(f_d)),
               ScaleOf(postings.Field(f_k))};
      unit = ScaleOf(postings.Field(f_s));
      number_decimals = postings.Field(f_n).decimals;
    } else {
      postings.Close();
    }
  }

  // The counterpart accounts, in the dictionary's order, by the scale of either side.
  Listed listed_debit, listed_credit;
  {
    AreaGuard guard(ctx);
    areas.Select(area::kBalans);
    WorkArea& bal = areas.current();
    if (ctx.Check([&] { return bal.Use("balans.dic"); })) {
      ctx.Check([&] { return bal.OpenIndex("balans.ntx", "D1"); });
      int f_d1 = FieldOrThrow(bal, "D1");
      ctx.Check([&] { return bal.GoTop(); });
      while (!bal.Eof()) {
        const double d1 = bal.GetNum(f_d1);
        ++listed_debit[KeyPart(d1, scale.debet)];
        ++listed_credit[KeyPart(d1, scale.kredit)];
        ctx.Check([&] { return bal.Skip(1); });
      }
    }
    bal.Close();
  }
  areas.Select(asset_area);

  // The assets the area shows (its order and filter): their balances, and
  // how often each number is shown.
  RegisterTotals r;
  ShownCounts shown(assets.RecCount());
  {
    int f_num = FieldOrThrow(assets, "NUMBER");
    int f_deb = FieldOrThrow(assets, "DEBET");
    int f_kre = FieldOrThrow(assets, "KREDIT");
    AssetPass pass;
    PassWorth worth;
    pass.number = TurnoverPass::FieldOf(assets, f_num);
    pass.debet = TurnoverPass::FieldOf(assets, f_deb);
    pass.kredit = TurnoverPass::FieldOf(assets, f_kre);
    pass.shown = &shown;
    pass.opening = &r.opening;
    pass.wear_opening = &r.wear_opening;
    ctx.Check([&] { return assets.GoTop(); });
    while (!assets.Eof()) {
      int64_t number;
      if (!AmountUnits(assets.GetRaw(f_num), number_decimals, &number))
        number = KeyPart(assets.GetNum(f_num), scale.number);
      shown.Add(number);
      r.opening += assets.GetNum(f_deb);
      r.wear_opening += assets.GetNum(f_kre);
      // The journal's order or selection walks the assets one by one.
      if (worth.on() && !assets.HasFilter() && assets.ScanReady()) {
        bool stopped = false;
        const uint32_t from = assets.RecNo();
        if (assets.ScanForward(pass, &stopped).ok()) {
          if (!stopped) break;
          worth.StoppedAt(from, assets.RecNo());
          continue;
        }
      }
      SkipChecked(ctx, assets);
    }
  }

  const int64_t asset_d = KeyPart(asset_acc, scale.debet), asset_k = KeyPart(asset_acc, scale.kredit);
  const int64_t wear_d = KeyPart(wear_acc, scale.debet), wear_k = KeyPart(wear_acc, scale.kredit);
  Figure figures[TurnoverPass::kFigures];
  Figure& receipts = figures[TurnoverPass::kReceipts];
  Figure& disposals = figures[TurnoverPass::kDisposals];
  Figure& charged = figures[TurnoverPass::kCharged];
  Figure& written_off = figures[TurnoverPass::kWrittenOff];
  if (postings.used()) {
    AreaGuard guard(ctx);
    areas.Select(area::kPostings);
    FieldKeys numbers(postings, f_n, scale.number), debits(postings, f_d, scale.debet),
        credits(postings, f_k, scale.kredit);
    const int summa_decimals = postings.Field(f_s).decimals;
    TurnoverPass pass;
    PassWorth worth;
    pass.number = TurnoverPass::FieldOf(postings, f_n);
    pass.debet = TurnoverPass::FieldOf(postings, f_d);
    pass.kredit = TurnoverPass::FieldOf(postings, f_k);
    pass.summa = TurnoverPass::FieldOf(postings, f_s);
    pass.shown = &shown;
    pass.listed_debit = &listed_debit;
    pass.listed_credit = &listed_credit;
    pass.asset_d = asset_d;
    pass.asset_k = asset_k;
    pass.wear_d = wear_d;
    pass.wear_k = wear_k;
    pass.figures = figures;
    ctx.Check([&] { return postings.GoTop(); });
    while (!postings.Eof()) {
      // The current posting, read the general way; then the ones after it
      // in one pass over the bytes, until one the bytes do not decide.
      const int64_t times = shown.Of(numbers.Of());
      if (times != 0) {
        const int64_t d = debits.Of();
        const int64_t k = credits.Of();
        if (d == asset_d || k == asset_k || k == wear_k || d == wear_d) {
          PostingAmount a;
          if (!AmountUnits(postings.GetRaw(f_s), summa_decimals, &a.units)) {
            const double amount = postings.GetNum(f_s);
            if (std::fabs(amount * unit) < 1e15)
              a.units = KeyPart(amount, unit);
            else
              a.approx = amount;  // past the whole numbers a double holds
          }
          if (d == asset_d) a.AddTo(receipts, times * Times(listed_credit, k));
          if (k == asset_k) a.AddTo(disposals, times * Times(listed_debit, d));
          if (k == wear_k) a.AddTo(charged, times * Times(listed_debit, d));
          if (d == wear_d) a.AddTo(written_off, times * Times(listed_credit, k));
        }
      }
      if (worth.on() && postings.ScanReady()) {
        bool stopped = false;
        const uint32_t from = postings.RecNo();
        if (postings.ScanForward(pass, &stopped).ok()) {
          if (!stopped) break;  // at the end
          worth.StoppedAt(from, postings.RecNo());
          continue;  // on a posting to read the general way
        }
        // A read error: the area is on the last posting counted, and the
        // step from it meets the error under the handler.
      }
      if (!SkipChecked(ctx, postings)) break;
    }
    postings.Close();
  }
  r.receipts = receipts.Value(unit);
  r.disposals = disposals.Value(unit);
  r.charged = charged.Value(unit);
  r.written_off = written_off.Value(unit);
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
