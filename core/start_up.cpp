/*
 * Carries a run from set-up through the journal loop to shut-down. StartUp first publishes the
 * public variables, then reads the configuration, settles the month and its directory and opens
 * the tables; later steps read what earlier ones left, so their order matters. VELT_B then raises
 * REDRAW and PRGEXIT and enters MainLoop, which goes on while PRGEXIT is true. Steps of higher
 * libraries are reached through RunStep. A normal end, a termination signal and a ProgramExit out
 * of the loop each pass through CLOSEDBF, so that selection marks do not outlive the run.
 */
#include "core/start_up.h"

#include <utility>
#include <vector>

#include "core/config.h"
#include "core/journal.h"
#include "core/memvars.h"
#include "core/mouse.h"
#include "core/period.h"
#include "core/start_month.h"
#include "formula/formula_engine.h"
#include "runtime/expr/eval_error.h"
#include "runtime/platform/cp866.h"
#include "runtime/platform/termination.h"
#include "runtime/widgets/browse.h"
#include "ui/calculator/calculator.h"
#include "ui/common/area_roles.h"
#include "ui/dialogs/screen_keys.h"
#include "ui/hooks/feature_hooks.h"

namespace velt {
namespace {

// Each name fills eight characters, blanks included, so one month drawn over another covers it
// fully. The H inside the names is the Latin letter: a comparison with a name typed wholly in
// Cyrillic fails.
constexpr std::string_view kMonth[12] = {
    " ЯHВАРЬ "_cp, "ФЕВРАЛЬ "_cp, "  МАРТ  "_cp, " АПРЕЛЬ "_cp, "  МАЙ   "_cp, "  ИЮHЬ  "_cp,
    "  ИЮЛЬ  "_cp, " АВГУСТ "_cp, "СЕHТЯБРЬ"_cp, "ОКТЯБРЬ "_cp, " HОЯБРЬ "_cp, "ДЕКАБРЬ "_cp};
// Genitive forms, as after a day number ("5 МАРТА"). They are not padded: lengths run from 3 to 8
// characters.
constexpr std::string_view kMon[12] = {"ЯHВАРЯ"_cp,   "ФЕВРАЛЯ"_cp, "МАРТА"_cp,  "АПРЕЛЯ"_cp,
                                       "МАЯ"_cp,      "ИЮHЯ"_cp,    "ИЮЛЯ"_cp,   "АВГУСТА"_cp,
                                       "СЕHТЯБРЯ"_cp, "ОКТЯБРЯ"_cp, "HОЯБРЯ"_cp, "ДЕКАБРЯ"_cp};

constexpr std::string_view kMsgPrn = "Печатаю... Прервать ESC..."_cp;
// Box strings hold nine characters: eight for the border, clockwise from the top left corner as
// kDbox shows, then the fill, here a blank.
constexpr std::string_view kIbox = "████████ "_cp;
constexpr std::string_view kTbox = "█▀███▄██ "_cp;
constexpr std::string_view kDbox = "╔═╗║╝═╚║ "_cp;
constexpr std::string_view kFind1 = "С Е Й Ч А С  П О И Щ Е М ..."_cp;
constexpr std::string_view kFind2 = "П О И С К  Н Е У Д А Ч Е Н ..."_cp;

struct Scheme {
  const char* name;
  const char* color;
  const char* mono;
};
// The pairs in a text go by position: standard, enhanced, two left empty, unselected. Dropping a
// comma would move the last pair to another role.
constexpr Scheme kColors[] = {
    {"C", "w+/b,n/w,,,n/w", "w+/n,n/w,,,n/w"},
    {"CINP", "w+/g,gr+/w,,,w+/gr+", "w+/n,n/w,,,n/w"},
    {"CMENU", "w+/bg+,gr+/n,,,gr+/bg+", "n/w,w+/n,,,n/w"},
    {"CMSG", "w/r", "w/n"},
    {"CFR", "w/rb,gr+/gr", "w/n,n/w"},
    {"CW", "w/gr,gr+/w", "w/n,n/w"},
    {"CT", "gr+/gr", "n/w+"},
    {"CL", "n/w", "n/w"},
    {"CDICT", "w+/bg,gr+/n", "w+/n,n/w"},
    {"CCRN", "w/r*", "w/n*"},
};

// Items count from 0 here but from 1 in ArrayText, so items[0] is the January that is read as
// element 1.
Value TextArray(const std::string_view (&items)[12]) {
  Value a = Value::NewArray(12);
  for (int i = 0; i < 12; ++i) a.array()->items[i] = Value::Char(items[i]);
  return a;
}

std::string WordOf(const Value& v) { return v.is_char() ? v.str() : std::string(); }

// The column texts of a public array, element by element.
std::vector<std::string> Texts(Context& ctx, std::string_view array) {
  std::vector<std::string> out;
  int n = core::ArrayLength(ctx, array);
  for (int i = 1; i <= n; ++i) out.push_back(core::ArrayText(ctx, array, i));
  return out;
}

}  // namespace

// rfind from position 0 can match at the start alone: "/a/m" asks for a rebuild, "/m/a" does not.
// WantsColor finds its switches anywhere in the word.
bool WantsIndexRebuild(std::string_view param1) { return core::Upper(param1).rfind("/A", 0) == 0; }

// "/M" outweighs both the adapter and "/C": "/c/m" gives monochrome even on a colour screen. With
// neither switch the adapter decides.
bool WantsColor(std::string_view param1, bool adapter) {
  std::string up = core::Upper(param1);
  bool mono = up.find("/M") != std::string::npos;
  bool color = up.find("/C") != std::string::npos;
  return (adapter || color) && !mono;
}

namespace {
struct Missing {
  std::vector<std::string> steps;
};
}  // namespace

std::vector<std::string>& MissingSteps(Context& ctx) { return ctx.State<Missing>().steps; }

// The slot is tested first because calling an empty std::function throws. A step that runs
// repeatedly is noted each time: INITFILTER without a slot adds an entry at every redraw.
void RunStep(Context& ctx, const std::function<void(Context&)>& step, std::string_view name) {
  if (!step) {
    MissingSteps(ctx).emplace_back(name);
    return;
  }
  ctx.Protect([&] {
    step(ctx);
    return Value();
  });
}

void INITSETS(Context& ctx) {
  Settings& s = ctx.settings();
  s.scoreboard = false;
  // With soft seek off, a search that finds nothing ends past the last record, not on the next
  // higher key.
  s.soft_seek = false;
  s.hide_deleted = false;  // the selection marks are deleted marks
  s.dates.century = false;
  s.menu_wrap = true;
  Console& con = ctx.console();
  con.SetCursor(0);
  con.SetMenuWrap(true);
  // The bottom row, whatever the window's height.
  con.SetMessageRow(con.MaxRow(), true);
}

namespace {

// The screen geometry from the window's size.
void SetGeometry(Context& ctx) {
  Variables& v = ctx.vars();
  int y_max = ctx.console().MaxRow();
  int x_max = ctx.console().MaxCol();
  v.SetPublic("Y_MIN", Value::Int(0));
  v.SetPublic("X_MIN", Value::Int(0));
  v.SetPublic("Y_MAX", Value::Int(y_max));
  v.SetPublic("X_MAX", Value::Int(x_max));
  // Whole-number halves: on 25 rows by 80 columns Y_MAX is 24 and X_MAX 79, which gives Y_SRM 12
  // and X_SRM 39.
  v.SetPublic("Y_SRM", Value::Int((0 + y_max) / 2));
  v.SetPublic("X_SRM", Value::Int((0 + x_max) / 2));
}

}  // namespace

void INITVARS(Context& ctx) {
  Variables& v = ctx.vars();
  SetGeometry(ctx);
  // A new window size: the geometry follows, and so do the menu messages;
  // the journal redraws itself (the windows open keep their places).
  ctx.console().set_on_resize([&ctx] {
    SetGeometry(ctx);
    Console& con = ctx.console();
    con.SetMessageRow(con.MaxRow(), true);
    // REDRAW is not created here, so a resize may come before it exists; hence the Find before the
    // Assign.
    if (ctx.vars().Find("REDRAW")) ctx.vars().Assign("REDRAW", Value::Bool(true));
  });
  v.SetPublic("RETR", Value::Int(1));
  v.SetPublic("MONTH", TextArray(kMonth));
  v.SetPublic("MON", TextArray(kMon));
  // Stays 0 until OPENDBF has COUNTMARKS put in the number of marked assets.
  v.SetPublic("MARK", Value::Int(0));
  v.SetPublic("MSGPRN", Value::Char(kMsgPrn));
  v.SetPublic("IBOX", Value::Char(kIbox));
  v.SetPublic("TBOX", Value::Char(kTbox));
  v.SetPublic("DBOX", Value::Char(kDbox));
}

// The choice is made once for the whole table, so the schemes cannot mix. A value that is not a
// string counts as an empty word.
void INITCOLOR(Context& ctx, const Value& color) {
  bool scheme = WantsColor(WordOf(color), ctx.console().IsColor());
  for (const Scheme& s : kColors)
    ctx.vars().SetPublic(s.name, Value::Char(scheme ? s.color : s.mono));
}

void INITPMSG(Context& ctx) {
  ctx.vars().SetPublic("PMSGFIND1", Value::Char(kFind1));
  ctx.vars().SetPublic("PMSGFIND2", Value::Char(kFind2));
}

void INITMENU(Context& ctx) {
  Variables& v = ctx.vars();
  v.SetPublic("LEVEL1", Value::Int(1));
  for (int i = 1; i <= 6; ++i) v.SetPublic("LEVEL2_" + std::to_string(i), Value::Int(1));
}

// The marks are deleted flags inside the table, so they must be recalled while it is open. Left in
// the file, they would be counted again by COUNTMARKS at the next opening.
std::string CLOSEDBF(Context& ctx) {
  RunStep(ctx, Hooks(ctx).mark_recall, "MARKRECALL");
  ctx.areas().Select(1);
  ctx.areas().area(area::kAssets).Close();
  return " ";
}

// CLOSEDBF for a run that ends otherwise than by the journal's Esc. A fault
// on the way (the table itself may be why the run ends) is given up without
// a box, as is a second signal: the run is ending either way.
static void ClearMarksOnTheWayOut(Context& ctx) {
  ErrorHandlerFn handler = ctx.error_handler();
  ctx.set_error_handler([](Context&, const ErrorInfo&) { return ErrorResult{}; });
  // Nothing may escape from here: the callers are inside a catch block and still have to rethrow
  // the exception that ends the run.
  try {
    CLOSEDBF(ctx);
  } catch (...) {
  }
  ctx.set_error_handler(std::move(handler));
}

void MainLoop(Context& ctx) {
  KeyScreenScope keys(ctx, KeyScreen::kJournal);
  // The current asset keeps its row from one browse to the next (after a
  // new card, a new order, a posting edit).
  int row = 0;
  // PRGEXIT reads the other way round from its name: true keeps the loop going, false ends it.
  while (core::FlagVar(ctx, "PRGEXIT")) {
    if (core::FlagVar(ctx, "REDRAW")) {
      DRAWVELT(ctx);
      DRAWDATE(ctx);
      RunStep(ctx, Hooks(ctx).init_filter, "INITFILTER");
      // Lowered after the drawing steps, so a step that leaves by an exception keeps the request
      // standing.
      ctx.vars().Assign("REDRAW", Value::Bool(false));
    }
    ctx.console().SetColor(core::TextVar(ctx, "C"));
    // Read on each pass, so a new window size takes effect with the next browse. With Y_MAX 24 and
    // X_MAX 79 the browse takes rows 1 to 21 and columns 1 to 78.
    int y_max = core::IntVar(ctx, "Y_MAX"), x_max = core::IntVar(ctx, "X_MAX");
    BrowseSetup setup;
    setup.top = core::IntVar(ctx, "Y_MIN") + 1;
    setup.left = core::IntVar(ctx, "X_MIN") + 1;
    setup.bottom = y_max - 3;
    setup.right = x_max - 1;
    setup.columns = Texts(ctx, "JOUR_JOU");
    setup.headings = Texts(ctx, "JOUR_NAM");
    setup.user_function = "JOURFUNC";
    setup.row_memory = &row;
    setup.resize_key = true;
    ctx.areas().Select(1);
    Browse(ctx, setup);
  }
}

// The order is fixed: missing tables are made before the asset table is opened, CREATENTX builds
// over that open table, and OPENNTX attaches the files it has built.
void OpenTables(Context& ctx, bool rebuild_indexes) {
  CREATEDBF(ctx);
  OPENDBF(ctx);
  CREATENTX(ctx, rebuild_indexes);
  OPENNTX(ctx);
}

void StartUp(Context& ctx, const StartUpOptions& o) {
  ctx.vars().SetPublic("PARAM1", Value::Char(o.param1));
  INITSETS(ctx);
  INITVARS(ctx);
  INITCOLOR(ctx, Value::Char(o.param1));
  INITPMSG(ctx);
  FormulaEngineOf(ctx).INITFORMUL();
  INITCALC(ctx);
  InstallKeyHelp(ctx);
  INITMENU(ctx);
  INITCONFIG(ctx);

  ctx.vars().SetPublic("CUR_PATH", Value::Char(o.cur_path.empty() ? GETDIR(ctx) : o.cur_path));
  // Has to stand between CUR_PATH, which it needs, and SetUpPeriodDirectory, since it may change
  // the date that names the month.
  ChooseStartMonth(ctx);
  SetUpPeriodDirectory(ctx, o.make_dir);
  RunStep(ctx, Hooks(ctx).recover_interrupted, "RECOVER");
  if (o.open_tables) OpenTables(ctx, WantsIndexRebuild(o.param1));
}

void VELT_B(Context& ctx, const Value& param1_in) {
  ProcScope proc(ctx, "VELT_B", __LINE__);
  OPENMOUSE(ctx);
  StartUpOptions o;
  o.param1 = WordOf(param1_in);
  StartUp(ctx, o);
  ctx.vars().Assign("REDRAW", Value::Bool(true));
  ctx.vars().Assign("PRGEXIT", Value::Bool(true));

  proc.set_line(__LINE__);
  try {
    MainLoop(ctx);
  } catch (const TerminationSignal&) {
    // Closing the terminal or a SIGTERM ends the run as "Завершить" does:
    // the marks go with it, and the tables are closed on the way out.
    ClearMarksOnTheWayOut(ctx);
    // Rethrown for the caller, so the screen and mouse steps below are passed over.
    throw;
  } catch (const ProgramExit&) {
    ClearMarksOnTheWayOut(ctx);
    throw;
  }

  // Unlike the two exits above, this one runs with the usual error handler, so a fault in clearing
  // the marks is reported.
  CLOSEDBF(ctx);
  Console& con = ctx.console();
  con.SetColor("w/n");
  con.Clear();
  con.SetPos(0, 0);
  con.SetCursor(1);
  con.Refresh();
  CLOSEMOUSE(ctx);
}

}  // namespace velt
