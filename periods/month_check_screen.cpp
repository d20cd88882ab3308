/*
 * Shows the findings of the month check and lets the user work through them. RunCheck calls
 * CheckMonth under a waiting message, and ShowList offers the lines: Enter opens the card and
 * checks the whole month again, F5 prints, Esc leaves. CHECKMONTH is the entry for the journal key
 * and the function table, while CheckBeforeSwitch runs the same check as a question before a new
 * month. CheckLineText lays out the heading, the list and the printout, so their columns stay in
 * step.
 */
#include "periods/month_check_screen.h"

#include <algorithm>
#include <iterator>

#include "core/journal_keys.h"
#include "core/memvars.h"
#include "periods/period_support.h"
#include "runtime/console/key_codes.h"
#include "runtime/platform/cp866.h"
#include "runtime/platform/file_system.h"
#include "runtime/widgets/pick_list.h"
#include "ui/common/area_roles.h"
#include "ui/dialogs/dialog_support.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/screen_keys.h"
#include "ui/hooks/feature_hooks.h"

namespace velt {
namespace {

constexpr std::string_view kTitle = " П Р О В Е Р К А   М Е С Я Ц А "_cp;
constexpr std::string_view kPrintTitle = "ПРОВЕРКА МЕСЯЦА "_cp;
constexpr std::string_view kChecking = "Проверяю месяц..."_cp;
constexpr std::string_view kNoProblems = "Замечаний нет"_cp;
constexpr std::string_view kCount = "Замечаний: "_cp;
constexpr std::string_view kNoCard = "У этой строки нет карточки"_cp;
constexpr std::string_view kCardNotLinked = "Карточка не подключена"_cp;
constexpr std::string_view kPrintNotLinked = "Печать не подключена"_cp;
constexpr std::string_view kSwitchTitle = " П Р О В Е Р К А "_cp;
// CheckBeforeSwitch puts the count in place of "%d" by a text search, so a changed wording must
// keep that mark.
constexpr std::string_view kSwitchAsk = "Замечаний проверки: %d. Переводить на новый месяц?"_cp;


// Column widths of a line: a mark, then the number, the name, the problem
// and the figure, each but the last followed by a blank (78 in all).
constexpr std::size_t kNumberW = 6, kNameW = 18, kProblemW = 39, kFigureW = 12;

std::string Fit(std::string s, std::size_t w, bool right = false) {
  // CP866 has one byte per character, so the size in bytes is the width in columns and a cut
  // cannot split a letter.
  if (s.size() > w) s.resize(w);
  const std::string pad(w - s.size(), ' ');
  return right ? pad + s : s + pad;
}

// The column titles over the lines.
std::string Heading() {
  CheckLine titles;
  titles.number = "Инв.N"_cp;
  titles.name = "Наименование"_cp;
  titles.problem = "Замечание"_cp;
  titles.figure = "Значение"_cp;
  return CheckLineText(titles);
}

std::string MonthName(Context& ctx) {
  const std::string dir = fs::BaseName(core::TextVar(ctx, "BAL_PATH"));
  // Only a name of seven characters is taken apart: "1996.04" gives the fourth entry of MONTH and
  // "1996". In any doubtful case the directory name itself serves as the title.
  if (dir.size() != 7) return dir;
  const int month = std::atoi(dir.substr(5, 2).c_str());
  if (month < 1 || month > 12 || core::ArrayLength(ctx, "MONTH") < 12) return dir;
  return AllTrim(core::ArrayText(ctx, "MONTH", month)) + " " + dir.substr(0, 4);
}

std::vector<CheckLine> RunCheck(Context& ctx) {
  const std::string screen = SaveScreen(ctx);
  MSGWRITE(ctx, kChecking);
  std::vector<CheckLine> lines = CheckMonth(ctx);
  RestoreScreen(ctx, screen);
  return lines;
}

void PrintList(Context& ctx, const std::vector<CheckLine>& lines) {
  const FeatureHooks& h = Hooks(ctx);
  if (!h.ques_print || !h.mprints) {
    WARNWRITE(ctx, kPrintNotLinked);
    return;
  }
  // Nothing is built or sent unless the print dialog is confirmed.
  if (!h.ques_print(ctx)) return;
  std::string text = std::string(kPrintTitle) + MonthName(ctx) + "\r\n\r\n" +
                     Heading() + "\r\n";
  for (const CheckLine& l : lines) text += CheckLineText(l) + "\r\n";
  text += "\r\n" + std::string(kCount) + std::to_string(lines.size()) + "\r\n";
  const std::string screen = SaveScreen(ctx);
  MSGWRITE(ctx, core::TextVar(ctx, "MSGPRN"));
  h.mprints(ctx, text);
  RestoreScreen(ctx, screen);
}

void OpenCard(Context& ctx, const CheckLine& line) {
  // Lines about the month as a whole and postings without a card carry record 0, so there is
  // nothing to open.
  if (line.recno == 0) {
    WARNWRITE(ctx, kNoCard);
    return;
  }
  const auto& card = Hooks(ctx).inpvelt;
  if (!card) {
    WARNWRITE(ctx, kCardNotLinked);
    return;
  }
  WorkArea& assets = ctx.areas().area(area::kAssets);
  // Noted before the jump, so that the journal is on its former record and area after the card.
  const uint32_t back = assets.RecNo();
  const int saved_area = ctx.areas().current_number();
  ctx.areas().Select(area::kAssets);
  // The card is opened only if the jump succeeds; otherwise it would show some other record.
  if (ctx.Check([&] { return assets.Goto(line.recno); })) {
    ctx.Protect([&] {
      card(ctx);
      return Value();
    });
  }
  ctx.Check([&] { return assets.Goto(back); });
  ctx.areas().Select(saved_area);
}

void DrawFrame(Context& ctx) {
  DrawScreenFrame(ctx, kTitle, KeyScreen::kMonthCheck);
  Console& con = ctx.console();
  const int y_min = core::IntVar(ctx, "Y_MIN"), x_min = core::IntVar(ctx, "X_MIN");
  const int x_max = core::IntVar(ctx, "X_MAX");
  con.Write(y_min + 1, x_min + 1, Fit(Heading(), static_cast<std::size_t>(x_max - x_min - 1)));
}

// The list until Esc; Enter checks again after the card.
void ShowList(Context& ctx, std::vector<CheckLine> lines) {
  KeyScreenScope keys(ctx, KeyScreen::kMonthCheck);
  Console& con = ctx.console();
  dialog::ColorScope color(con, core::TextVar(ctx, "CINP"));
  const std::string screen = SaveScreen(ctx);
  const int y_min = core::IntVar(ctx, "Y_MIN"), x_min = core::IntVar(ctx, "X_MIN");
  const int y_max = core::IntVar(ctx, "Y_MAX"), x_max = core::IntVar(ctx, "X_MAX");
  constexpr int kAlso[] = {key::kF5};
  int item = 1;
  while (!lines.empty()) {
    // Drawn on each turn, because the card and the print dialogs have used the screen in between.
    DrawFrame(ctx);
    std::vector<std::string> texts;
    texts.reserve(lines.size());
    for (const CheckLine& l : lines) texts.push_back(CheckLineText(l));
    int ended = 0;
    item = PickListKeys(ctx, y_min + 2, x_min + 1, y_max - 1, x_max - 1, texts, item, kAlso, &ended);
    if (ended == key::kEsc) break;
    // Refers into `lines`, so it must not be used once the new check has replaced them below.
    const CheckLine& line = lines[static_cast<std::size_t>(item - 1)];
    if (ended == key::kF5) {
      PrintList(ctx, lines);
    } else {
      OpenCard(ctx, line);
      // The whole month is checked again, not just this card, since one change can alter other
      // lines: a corrected number also clears its former double.
      if (line.recno != 0) lines = RunCheck(ctx);
      // The list may have become shorter: from item 5 with 3 lines left the bar goes to 3. With
      // none left it is 0 and the loop ends.
      item = std::min<int>(item, static_cast<int>(lines.size()));
    }
  }
  RestoreScreen(ctx, screen);
  // Reached with no lines both when the first check found nothing and when the last finding has
  // been mended; after Esc there are still lines, so nothing is said.
  if (lines.empty()) WARNWRITE(ctx, kNoProblems);
}

}  // namespace

std::string CheckLineText(const CheckLine& l) {
  // A figure is never cut: a longer one takes its room from the problem.
  const std::size_t figure = std::max(kFigureW, l.figure.size());
  // Problem and figure share 51 columns. A figure of 15 characters leaves 36 for the problem; one
  // of 51 or more leaves none, and the line grows beyond its usual width.
  const std::size_t problem = kProblemW + kFigureW - std::min(figure, kProblemW + kFigureW);
  return std::string(l.warning ? "?" : " ") + Fit(l.number, kNumberW, true) + " " +
         Fit(l.name, kNameW) + " " + Fit(l.problem, problem) + Fit(l.figure, figure, true);
}

std::span<const KeyLegend> MonthCheckKeys() {
  // Built on the first call and kept, so the returned span stays valid after the function ends.
  static const std::vector<KeyLegend> keys = LegendKeys(KeyScreen::kMonthCheck);
  return keys;
}

void CHECKMONTH(Context& ctx) {
  ProcScope proc(ctx, "CHECKMONTH", __LINE__);
  ShowList(ctx, RunCheck(ctx));
}

// True lets the switch go ahead: either there are no findings or the user accepts them. Otherwise
// the list opens at once.
bool CheckBeforeSwitch(Context& ctx) {
  ProcScope proc(ctx, "CHECKMONTH", __LINE__);
  std::vector<CheckLine> lines = RunCheck(ctx);
  if (lines.empty()) return true;
  std::string ask(kSwitchAsk);
  ask.replace(ask.find("%d"), 2, std::to_string(lines.size()));
  const std::string screen = SaveScreen(ctx);
  const bool go_on = YES_OR_NO(ctx, kSwitchTitle, ask, 2);
  RestoreScreen(ctx, screen);
  if (go_on) return true;
  ShowList(ctx, std::move(lines));
  // Stays false even if the user mends every card in the list; the switch does not go on by
  // itself.
  return false;
}

void RegisterMonthCheckFunctions(FunctionTable& table) {
  table.Register("CHECKMONTH", [](Context& ctx, Args) {
    CHECKMONTH(ctx);
    // The function has no result of its own, so a formula or menu that calls it gets a single
    // blank.
    return Value::Char(" ");
  });
}

void InstallMonthCheckKey(Context& ctx) {
  AddJournalKey(ctx, key::AltOf('P'), [](Context& c) { CHECKMONTH(c); });
}

}  // namespace velt
