#include "cards/card_number.h"

#include <cstdio>
#include <string>

#include "runtime/platform/cp866.h"
#include "runtime/value/trim.h"
#include "ui/common/area_roles.h"
#include "ui/dialogs/dialog_support.h"
#include "ui/dialogs/dialogs.h"

namespace velt {
namespace {

constexpr std::string_view kTaken = "Номер %s уже у карточки \"%s\""_cp;
constexpr std::string_view kTitle = " Н О М Е Р "_cp;
constexpr std::string_view kCarry = "Номер %s -> %s: перенести проводки (%d)?"_cp;
constexpr const char* kPostingsKey = "str(NUMBER)+str(DEBET)+str(KREDIT)";
constexpr std::size_t kNameShown = 40;

std::string NumberText(double n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f", n);
  return buf;
}

std::string Fill(std::string_view pattern, const std::string& a, const std::string& b) {
  std::string s(pattern);
  s.replace(s.find("%s"), 2, a);
  s.replace(s.find("%s"), 2, b);
  return s;
}

// The record number of another asset with that number; 0 when none. Every
// record counts, whatever the selection or the marks; the asset table is
// left on `self`.
uint32_t OtherWithNumber(Context& ctx, WorkArea& assets, int field, double number, uint32_t self) {
  uint32_t found = 0;
  const uint32_t count = assets.RecCount();
  for (uint32_t r = 1; r <= count && found == 0; ++r) {
    if (r == self || !ctx.Check([&] { return assets.Goto(r); })) continue;
    if (assets.GetNum(field) == number) found = r;
  }
  ctx.Check([&] { return assets.Goto(self); });
  return found;
}

std::string AssetName(WorkArea& assets) {
  const int f = assets.FieldIndex("NAME");
  if (f < 0) return std::string();
  const Value v = assets.Get(f);
  std::string name = v.is_char() ? AllTrim(v.str()) : std::string();
  if (name.size() > kNameShown) name.resize(kNameShown);
  return name;
}

// The postings table: opened in area 2, with its index kept.
class Postings {
 public:
  explicit Postings(Context& ctx) : ctx_(ctx), ob_(ctx.areas().area(area::kPostings)) {
    const int saved = ctx.areas().current_number();
    ctx.areas().Select(area::kPostings);
    open_ = ctx.Check([&] { return ob_.Use(dialog::TextVar(ctx, "OBORDBF")); }) &&
            ctx.Check([&] { return ob_.OpenIndex(dialog::TextVar(ctx, "OBORNTX"), kPostingsKey); });
    ctx.areas().Select(saved);
    field_ = open_ ? ob_.FieldIndex("NUMBER") : -1;
    if (open_) ctx.Check([&] { return ob_.SetOrder(0); });
  }
  ~Postings() { ob_.Close(); }
  Postings(const Postings&) = delete;
  Postings& operator=(const Postings&) = delete;

  bool ready() const { return open_ && field_ >= 0; }
  int Count(double number) {
    int n = 0;
    ForEach(number, [&] { ++n; });
    return n;
  }
  void Renumber(double from, const Value& to) {
    ForEach(from, [&] { ctx_.Check([&] { return ob_.Put(field_, to); }); });
    ctx_.Check([&] { return ob_.Commit(); });
  }

 private:
  template <class Fn>
  void ForEach(double number, Fn fn) {
    const uint32_t count = ob_.RecCount();
    for (uint32_t r = 1; r <= count; ++r) {
      if (!ctx_.Check([&] { return ob_.Goto(r); })) continue;
      if (ob_.GetNum(field_) == number) fn();
    }
  }

  Context& ctx_;
  WorkArea& ob_;
  bool open_ = false;
  int field_ = -1;
};

}  // namespace

bool SettleNumberChange(Context& ctx, const Value& old) {
  WorkArea& assets = ctx.areas().area(area::kAssets);
  const int field = assets.FieldIndex("NUMBER");
  if (field < 0 || !old.is_num()) return true;
  const Value now = assets.Get(field);
  const double number = now.num();
  const uint32_t self = assets.RecNo();
  // The old number goes back first: a refused one never reaches the file.
  ctx.Check([&] { return assets.Put(field, old); });

  Console& con = ctx.console();
  if (number != 0) {
    if (const uint32_t other = OtherWithNumber(ctx, assets, field, number, self)) {
      ctx.Check([&] { return assets.Goto(other); });
      const std::string name = AssetName(assets);
      ctx.Check([&] { return assets.Goto(self); });
      WARNWRITE(ctx, Fill(kTaken, NumberText(number), name));
      return false;
    }
  }

  Postings postings(ctx);
  const int carried = postings.ready() ? postings.Count(old.num()) : 0;
  if (carried > 0) {
    std::string ask = Fill(kCarry, NumberText(old.num()), NumberText(number));
    ask.replace(ask.find("%d"), 2, std::to_string(carried));
    const std::string screen = con.SaveRect(0, 0, con.MaxRow(), con.MaxCol());
    const bool yes = YES_OR_NO(ctx, kTitle, ask, 1);
    con.RestoreRect(0, 0, con.MaxRow(), con.MaxCol(), screen);
    if (!yes) return false;
  }
  ctx.Check([&] { return assets.Put(field, now); });
  if (carried > 0) {
    // Both tables are written out at once, so that a kill afterwards does
    // not part the asset from its postings.
    ctx.Check([&] { return assets.Commit(); });
    postings.Renumber(old.num(), now);
  }
  return true;
}

}  // namespace velt
