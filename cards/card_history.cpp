#include "cards/card_history.h"

#include <algorithm>

#include "core/journal_keys.h"
#include "core/memvars.h"
#include "periods/period_support.h"
#include "runtime/console/key_codes.h"
#include "runtime/platform/cp866.h"
#include "runtime/value/number_rules.h"
#include "runtime/value/trim.h"
#include "runtime/widgets/pick_list.h"
#include "ui/common/area_roles.h"
#include "ui/dialogs/dialog_support.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/screen_keys.h"
#include "ui/hooks/feature_hooks.h"

namespace velt {
namespace {

constexpr std::string_view kTitle = " И С Т О Р И Я   К А Р Т О Ч К И "_cp;
constexpr std::string_view kReading = "Читаю историю..."_cp;
constexpr std::string_view kNumber = "Инв. N "_cp;
constexpr std::string_view kFirstNote = "* первый месяц карточки"_cp;
constexpr std::string_view kPostingsTitle = " П Р О В О Д К И "_cp;
constexpr std::string_view kNoPostings = "Проводок за месяц нет"_cp;
constexpr std::string_view kNoMonths = "Карточки нет ни в одном месяце"_cp;
constexpr std::string_view kUnread = "Не прочитаны месяцы: "_cp;
constexpr std::string_view kPrintNotLinked = "Печать не подключена"_cp;
constexpr std::string_view kDebit = "Дт "_cp;
constexpr std::string_view kCredit = "  Кт "_cp;


std::string Right(std::string s, std::size_t w) {
  s = AllTrim(s);
  return s.size() >= w ? s : std::string(w - s.size(), ' ') + s;
}

struct Format {
  int width = 14, decimals = 2;
  std::string Amount(double x, std::size_t w) const { return Right(FormatNumber(x, width, decimals), w); }
};

Format AmountFormat(Context& ctx) {
  Format f;
  WorkArea& cfg = ctx.areas().area(area::kConfig);
  if (const int i = cfg.used() ? cfg.FieldIndex("FORMAT") : -1; i >= 0) {
    f.width = cfg.Field(i).width;
    f.decimals = cfg.Field(i).decimals;
  }
  return f;
}

std::string Account(double x) { return AllTrim(FormatNumber(x, 20, x == static_cast<long long>(x) ? 0 : 2)); }

std::string PostingText(const Format& f, const HistoryPosting& p) {
  return std::string(kDebit) + Right(Account(p.debet), 6) + std::string(kCredit) +
         Right(Account(p.kredit), 6) + f.Amount(p.summa, 16);
}

// A line of the list and the month it belongs to.
struct Line {
  std::string text;
  std::size_t month;
};

// The column titles, over the columns of a month's line.
std::string Heading() {
  std::string month("Месяц"_cp);
  month.resize(13, ' ');
  return " " + month + " " + Right(std::string("Стоимость"_cp), 14) + " " +
         Right(std::string("Износ"_cp), 14) + " " + Right(std::string("Начислено"_cp), 12) + " " +
         Right(std::string("Остаточная"_cp), 14) + " " + Right(std::string("Подр"_cp), 4);
}

std::vector<Line> Lines(Context& ctx, const AssetHistory& h) {
  const Format f = AmountFormat(ctx);
  std::vector<Line> out;
  for (std::size_t i = 0; i < h.months.size(); ++i) {
    const HistoryMonth& m = h.months[i];
    out.push_back({std::string(m.first ? "*" : " ") + HistoryMonthLabel(ctx, m.month) + " " +
                       f.Amount(m.debet, 14) + " " + f.Amount(m.kredit, 14) + " " +
                       f.Amount(m.charge, 12) + " " + f.Amount(m.saldo, 14) + " " +
                       Right(Account(m.division), 4),
                   i});
    for (const HistoryPosting& p : m.Others(h.depreciation_account))
      out.push_back({std::string(15, ' ') + PostingText(f, p), i});
  }
  return out;
}

void ShowPostings(Context& ctx, const HistoryMonth& m) {
  if (m.postings.empty()) {
    WARNWRITE(ctx, kNoPostings);
    return;
  }
  Console& con = ctx.console();
  const std::string screen = SaveScreen(ctx);
  const int y = core::IntVar(ctx, "Y_SRM"), x = core::IntVar(ctx, "X_SRM");
  const Format f = AmountFormat(ctx);
  std::vector<std::string> texts;
  for (const HistoryPosting& p : m.postings) texts.push_back(" " + PostingText(f, p) + " ");
  const int rows = std::min<int>(static_cast<int>(texts.size()), 16);
  dialog::ColorScope color(con, core::TextVar(ctx, "CDICT"));
  BOXTENJ(ctx, y - rows / 2 - 1, x - 20, y - rows / 2 + rows, x + 19, core::TextVar(ctx, "IBOX"));
  const std::string title = std::string(kPostingsTitle) +
                            AllTrim(core::ArrayText(ctx, "MONTH", m.month.month())) + " " +
                            std::to_string(m.month.year()) + " ";
  con.SetColor(core::TextVar(ctx, "CL"));
  con.Write(y - rows / 2 - 1, dialog::Pos(x - title.size() / 2.0), title);
  con.SetColor(core::TextVar(ctx, "CDICT"));
  PickList(ctx, y - rows / 2, x - 19, y - rows / 2 + rows - 1, x + 18, texts, 1);
  RestoreScreen(ctx, screen);
}

void DrawFrame(Context& ctx, const AssetHistory& h) {
  DrawScreenFrame(ctx, kTitle, KeyScreen::kHistory);
  Console& con = ctx.console();
  const int y_min = core::IntVar(ctx, "Y_MIN"), x_min = core::IntVar(ctx, "X_MIN");
  const int x_max = core::IntVar(ctx, "X_MAX");
  WorkArea& card = ctx.areas().area(area::kAssets);
  const int name = card.FieldIndex("NAME");
  std::string head = std::string(kNumber) + Account(h.number) + "  " +
                     (name >= 0 ? AllTrim(card.GetRaw(name)) : std::string());
  const std::size_t inner = static_cast<std::size_t>(x_max - x_min - 1);
  head.resize(inner - kFirstNote.size() - 1, ' ');
  con.Write(y_min + 1, x_min + 1, head + std::string(kFirstNote) + " ");
  con.Write(y_min + 2, x_min + 1, Heading());
}

}  // namespace

std::string HistoryMonthLabel(Context& ctx, const Date& month) {
  std::string name = core::ArrayLength(ctx, "MONTH") >= month.month()
                         ? core::ArrayText(ctx, "MONTH", month.month())
                         : std::to_string(month.month());
  name.resize(8, ' ');
  return name + " " + std::to_string(month.year());
}

std::span<const KeyLegend> HistoryKeys() {
  static const std::vector<KeyLegend> keys = LegendKeys(KeyScreen::kHistory);
  return keys;
}

void HISTVELT(Context& ctx) {
  ProcScope proc(ctx, "HISTVELT", __LINE__);
  KeyScreenScope keys(ctx, KeyScreen::kHistory);
  Console& con = ctx.console();
  dialog::ColorScope color(con, core::TextVar(ctx, "CINP"));
  const std::string screen = SaveScreen(ctx);
  AreaGuard area(ctx);
  MSGWRITE(ctx, kReading);
  const AssetHistory h = LoadAssetHistory(ctx);
  RestoreScreen(ctx, screen);
  if (!h.unread.empty()) {
    std::string names;
    for (const std::string& n : h.unread) names += (names.empty() ? "" : ", ") + n;
    WARNWRITE(ctx, std::string(kUnread) + names);
  }
  if (h.months.empty()) {
    WARNWRITE(ctx, kNoMonths);
    return;
  }
  const std::vector<Line> lines = Lines(ctx, h);
  std::vector<std::string> texts;
  for (const Line& l : lines) texts.push_back(l.text);
  const int y_min = core::IntVar(ctx, "Y_MIN"), x_min = core::IntVar(ctx, "X_MIN");
  const int y_max = core::IntVar(ctx, "Y_MAX"), x_max = core::IntVar(ctx, "X_MAX");
  constexpr int kAlso[] = {key::kF5};
  for (int item = 1;;) {
    DrawFrame(ctx, h);
    int ended = 0;
    item = PickListKeys(ctx, y_min + 3, x_min + 1, y_max - 1, x_max - 1, texts, item, kAlso, &ended);
    if (ended == key::kEsc) break;
    if (ended == key::kF5) {
      if (const auto& print = Hooks(ctx).history_print)
        print(ctx);
      else
        WARNWRITE(ctx, kPrintNotLinked);
    } else {
      ShowPostings(ctx, h.months[lines[static_cast<std::size_t>(item - 1)].month]);
    }
  }
  RestoreScreen(ctx, screen);
}

void InstallHistoryJournalKey(Context& ctx) {
  AddJournalKey(ctx, key::AltOf('H'), [](Context& c) {
    // The blank record past the end of an empty journal has no history.
    if (!c.areas().area(area::kAssets).Eof()) HISTVELT(c);
  });
}

void RegisterHistoryFunctions(FunctionTable& table) {
  table.Register("HISTVELT", [](Context& ctx, Args) {
    HISTVELT(ctx);
    return Value();
  });
}

}  // namespace velt
