#include "periods/inpmonth.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/journal.h"
#include "core/memvars.h"
#include "core/period.h"
#include "periods/month_check_screen.h"
#include "periods/month_switch.h"
#include "periods/period_support.h"
#include "periods/switch_probe.h"
#include "runtime/console/key_codes.h"
#include "runtime/platform/cp866.h"
#include "runtime/platform/file_system.h"
#include "runtime/widgets/get_read.h"
#include "runtime/widgets/pick_list.h"
#include "ui/common/area_roles.h"
#include "ui/dialogs/dialog_support.h"
#include "ui/dialogs/dialogs.h"

namespace velt {
namespace {

constexpr std::string_view kTitle = " ТЕКУЩАЯ ДАТА "_cp;
constexpr std::string_view kYearSuffix = " г."_cp;
constexpr std::string_view kQuestion = "Будем переводить на новый месяц?"_cp;
constexpr std::string_view kWait = "Ж д и т е . . .  Перевожу все на новый месяц..."_cp;
constexpr std::string_view kReplaceTitle = " З А М Е Н А "_cp;
constexpr std::string_view kReplaceAsk = "Данные месяца %s будут заменены. Заменить?"_cp;
constexpr std::string_view kStaysNote = "Дата записана. Данные остаются в месяце %s до перевода"_cp;
constexpr std::string_view kKeptNote = "Прежние данные месяца сохранены в "_cp;


// Writes the date into the configuration record, as the box does after every
// change. It reaches the file when the record is next written (at the latest
// when the program ends), so a crash while the box is open keeps the old date.
void PutWorkingDate(Context& ctx, const Date& d) {
  WorkArea& cfg = ctx.areas().area(area::kConfig);
  const int f = cfg.FieldIndex("T_DATE");
  if (cfg.used() && f >= 0) ctx.Check([&] { return cfg.Put(f, Value::DateV(d)); });
  ProbeAt(ctx, "date-box");
}

int IntVar(Context& ctx, std::string_view name) { return core::IntVar(ctx, name); }

std::string MonthName(Context& ctx, int month) { return core::ArrayText(ctx, "MONTH", month); }

Date WorkingDate(Context& ctx) {
  Value v = core::ConfigField(ctx, "T_DATE");
  return v.is_date() ? v.date() : Date();
}


std::string Trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  return s;
}

// The year typed in the box: four characters, digits and blanks; anything
// that is not a year of a valid date gives 0.
int TypedYear(const std::string& text) {
  // Blanks are dropped at the ends only: " 996" gives 996, while "19 6" still has a blank inside
  // and gives 0.
  std::string t = Trim(text);
  if (t.empty()) return 0;
  for (char c : t)
    if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
  // The text is now non-empty and all digits, and the "####" picture keeps it to four, so the
  // conversion can neither fail nor overflow.
  int y = std::stoi(t);
  return IsValidYmd(y, 1, 1) ? y : 0;
}

// The open period directory is the month of `d`.
bool IsOpenMonth(Context& ctx, const Date& d) {
  return fs::BaseName(core::TextVar(ctx, "BAL_PATH")) == PeriodName(d);
}

// The first day of the open period directory's month ("2026.12"); an empty
// date when its name is no month.
Date OpenMonthDate(Context& ctx) {
  const std::string name = fs::BaseName(core::TextVar(ctx, "BAL_PATH"));
  int year = 0, month = 0;
  if (std::sscanf(name.c_str(), "%d.%d", &year, &month) != 2 || !IsValidYmd(year, month, 1))
    return Date();
  return Date::FromYmd(year, month, 1);
}

// Right-aligns the year, 996 becoming " 996", so that it fills the "####" field and meets the
// suffix written at year_col + 4.
std::string FourDigits(int year) {
  std::string s = std::to_string(year);
  return std::string(s.size() < 4 ? 4 - s.size() : 0, ' ') + s;
}

// Switches after Да; the open month stays when the switch fails.
void RunSwitch(Context& ctx, const Date& old_date, const Date& new_date) {
  const std::string target = core::TextVar(ctx, "CUR_PATH") + "/" + PeriodName(new_date);
  if (target == core::TextVar(ctx, "BAL_PATH")) return;
  // Stopped to mend what the check found: the open month stays, and so does
  // its date, so that the next start does not open a month never made.
  if (!CheckBeforeSwitch(ctx)) {
    StoreWorkingDate(ctx, old_date);
    ctx.vars().Assign("REDRAW", Value::Bool(true));
    ctx.vars().Assign("RETR", Value::Int(0));
    return;
  }
  if (!MayReplaceMonth(ctx, new_date)) return;
  MSGWRITE(ctx, kWait);
  SwitchOutcome r = SwitchMonth(ctx, old_date, new_date);
  if (!r.ok) StoreWorkingDate(ctx, old_date);
  OpenCurrentMonth(ctx);
  if (!r.ok) {
    DRAWDATE(ctx);  // the warning stands over the title of the month still open
    WARNWRITE(ctx, r.failure);
  } else if (!r.kept.empty()) {
    WARNWRITE(ctx, std::string(kKeptNote) + fs::BaseName(r.kept));
  }
}

}  // namespace

std::string MonthTitle(Context& ctx, const Date& d) {
  return Trim(MonthName(ctx, d.month())) + " " + std::to_string(d.year());
}

bool MayReplaceMonth(Context& ctx, const Date& d) {
  const std::string dir = core::TextVar(ctx, "CUR_PATH") + "/" + PeriodName(d);
  if (!fs::IsDirectory(dir)) return true;
  std::string ask(kReplaceAsk);
  // Relies on kReplaceAsk containing "%s"; without it find returns npos and replace throws.
  ask.replace(ask.find("%s"), 2, MonthTitle(ctx, d));
  dialog::ScreenSlotScope slot(ctx.console());
  return YES_OR_NO(ctx, kReplaceTitle, ask, 2);
}

void INPMONTH(Context& ctx) {
  ProcScope proc(ctx, "INPMONTH", __LINE__);
  Console& con = ctx.console();
  std::string color = con.SetColor(core::TextVar(ctx, "CW"));
  std::string screen = SaveScreen(ctx);
  const int y_min = IntVar(ctx, "Y_MIN"), x_max = IntVar(ctx, "X_MAX");
  const std::string ibox = core::TextVar(ctx, "IBOX");

  DRAWBOX(ctx, y_min, x_max - 24, y_min + 2, x_max, ibox);
  con.SetColor(core::TextVar(ctx, "CL"));
  con.Write(y_min, static_cast<int>((x_max - 24 + x_max) / 2.0 - kTitle.size() / 2.0), kTitle);
  con.SetColor(core::TextVar(ctx, "CW"));
  con.Bell();

  const Date old_date = WorkingDate(ctx);
  const int month_col = x_max - 19, year_col = month_col + 8 + 1;
  int item = 1;
  for (;;) {
    Date d = WorkingDate(ctx);
    con.SetColor(core::TextVar(ctx, "CW"));
    std::vector<MenuItem> items = {{y_min + 1, month_col, MonthName(ctx, d.month()), {}},
                                   {y_min + 1, year_col, FourDigits(d.year()), {}}};
    con.Write(y_min + 1, year_col + 4, kYearSuffix);
    item = con.Menu(items, item);
    if (item == 0) break;
    int month = d.month(), year = d.year();
    if (item == 1) {
      std::string under = SaveScreen(ctx);
      dialog::ColorScope dict(con, core::TextVar(ctx, "CDICT"));
      BOXTENJ(ctx, y_min + 1, x_max - 20, y_min + 14, x_max - 11, ibox);
      std::vector<std::string> names;
      for (int m = 1; m <= 12; ++m) names.push_back(MonthName(ctx, m));
      int k = PickList(ctx, y_min + 2, x_max - 19, y_min + 13, x_max - 12, names, month);
      RestoreScreen(ctx, under);
      if (k > 0) month = k;
    } else {
      Value text = Value::Char(FourDigits(year));
      ReadSession read(ctx);
      read.Add(GetField::Ref(y_min + 1, year_col, &text, "####"));
      con.SetCursor(1);
      read.Run();
      con.SetCursor(0);
      year = TypedYear(text.str());
    }
    if (con.LastKey() != key::kEsc && year > 0 && IsValidYmd(year, month, 1))
      PutWorkingDate(ctx, Date::FromYmd(year, month, 1));
  }

  const Date new_date = WorkingDate(ctx);
  con.SetColor(color);
  RestoreScreen(ctx, screen);
  // A date left on another month by an earlier "Нет" asks again, even when
  // the box did not change it: its month is still to be made.
  if (new_date != old_date || !IsOpenMonth(ctx, new_date)) {
    DRAWDATE(ctx);
    screen = SaveScreen(ctx);
    // The date the open month goes back to should the switch fail.
    const Date from = IsOpenMonth(ctx, old_date) || OpenMonthDate(ctx).empty()
                          ? old_date
                          : OpenMonthDate(ctx);
    if (FRAGEN(ctx, "", kQuestion)) {
      RunSwitch(ctx, from, new_date);
    } else {
      // Only "Нет" writes the date out here: before a switch the file keeps
      // the open month's date until the new month is complete.
      if (new_date != old_date) CommitConfig(ctx);
      if (!IsOpenMonth(ctx, new_date) && !from.empty()) {
        std::string note(kStaysNote);
        note.replace(note.find("%s"), 2, MonthTitle(ctx, from));
        WARNWRITE(ctx, note);
      }
    }
  }
  RestoreScreen(ctx, screen);
  // The screen kept above names the month asked for; a switch that failed
  // left the old one open.
  if (new_date != old_date) DRAWDATE(ctx);
  con.SetColor(color);
}

}  // namespace velt
