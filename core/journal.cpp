/*
 * Draws the journal's frame, its date and its marks counter, and answers the browse's key calls.
 * In mode 4 JOURFUNC looks the key up in the context's key table and runs the action found, which
 * replies through the public RETR and may ask for another pass through the private RETR_USER. A
 * mark is the deleted flag of the record, and the public MARK counts the marks beside it, so the
 * two must change together.
 */
#include "core/journal.h"

#include <string>
#include <vector>

#include "core/journal_keys.h"
#include "core/memvars.h"
#include "core/tune.h"
#include "runtime/console/key_codes.h"
#include "runtime/platform/cp866.h"
#include "runtime/value/trim.h"
#include "ui/dialogs/dialogs.h"
#include "ui/menu/main_menu.h"
#include "ui/menu/not_built.h"

namespace velt {
namespace {

constexpr std::string_view kTitle = " В Е Д О М О С Т Ь "_cp;
constexpr std::string_view kMenuLabel = "║ F10-М Е Н Ю ║"_cp;
constexpr std::string_view kHelpLabel = " F1-Помощь "_cp;
constexpr std::string_view kMarked = "Помечено "_cp;
constexpr std::string_view kExitTitle = " В Ы Х О Д "_cp;
constexpr std::string_view kExitQuestion = "Завершить работу с программой?"_cp;
constexpr std::string_view kYear = "г."_cp;
constexpr char kBlock = '\xDB';
constexpr int kCounterBlocks = 14;
constexpr int kDateBlocks = 15;

std::string Blocks(int n) { return std::string(static_cast<std::size_t>(n), kBlock); }

// Text is one byte per character in CP866, so size() is its width on screen. The 19 characters of
// the title around X_SRM 40 give 40 - 9.5 = 30.5, cut to column 30.
int Centred(Context& ctx, std::string_view text) {
  return static_cast<int>(core::NumberVar(ctx, "X_SRM") - static_cast<double>(text.size()) / 2);
}

void DrawCounter(Context& ctx) {
  Console& con = ctx.console();
  int row = core::IntVar(ctx, "Y_MAX");
  con.SetColor(core::TextVar(ctx, "C"));
  // Blocks go down first to wipe the former text; "Помечено " takes 9 of the 14, which leaves room
  // for five digits.
  con.Write(row, 2, Blocks(kCounterBlocks));
  long mark = static_cast<long>(core::NumberVar(ctx, "MARK"));
  if (mark != 0) {
    con.SetColor(core::TextVar(ctx, "CL"));
    con.Write(row, 2, std::string(kMarked) + std::to_string(mark));
    con.SetColor(core::TextVar(ctx, "C"));
  }
}

void AddToNumber(Context& ctx, std::string_view name, double delta) {
  ctx.vars().Assign(name, Value::Int(static_cast<int64_t>(core::NumberVar(ctx, name) + delta)));
}

}  // namespace

void DRAWVELT(Context& ctx) {
  Console& con = ctx.console();
  int y_min = core::IntVar(ctx, "Y_MIN"), x_min = core::IntVar(ctx, "X_MIN");
  int y_max = core::IntVar(ctx, "Y_MAX"), x_max = core::IntVar(ctx, "X_MAX");
  con.SetColor(core::TextVar(ctx, "C"));
  DRAWBOX(ctx, y_min, x_min, y_max, x_max, core::TextVar(ctx, "IBOX"));
  con.SetColor(core::TextVar(ctx, "CL"));
  con.Write(y_min, Centred(ctx, kTitle), kTitle);
  // With X_MAX 79 this label fills columns 63 to 77 and the next one 51 to 61, clear of the
  // counter in columns 2 to 15.
  con.Write(y_max, x_max - 16, kMenuLabel);
  con.Write(y_max, x_max - 28, kHelpLabel);
  con.SetColor(core::TextVar(ctx, "C"));
}

void DRAWDATE(Context& ctx) {
  Console& con = ctx.console();
  int row = core::IntVar(ctx, "Y_MIN"), col = core::IntVar(ctx, "X_MAX") - 15;
  con.SetColor(core::TextVar(ctx, "C"));
  con.Write(row, col, Blocks(kDateBlocks));
  Value t_date = core::ConfigField(ctx, "T_DATE");
  // An empty date leaves just the blocks, and MONTH is not indexed.
  if (t_date.is_date() && !t_date.date().empty()) {
    Date d = t_date.date();
    std::string title = AllTrim(core::ArrayText(ctx, "MONTH", d.month())) + " " +
                        std::to_string(d.year()) + std::string(kYear);
    con.SetColor(core::TextVar(ctx, "CL"));
    con.Write(row, col, title);
  }
  con.SetColor(core::TextVar(ctx, "C"));
}

int JOURFUNC(Context& ctx, int mode, int fld_ptr) {
  ProcScope proc(ctx, "JOURFUNC", __LINE__);
  Variables& v = ctx.vars();
  v.Assign("RETR", Value::Int(1));
  // Starts as .T. so that the loop body runs at least once.
  proc.Private("RETR_USER", Value::Bool(true));
  proc.Private("LAST_USER", Value::Int(0));
  while (core::FlagVar(ctx, "RETR_USER")) {
    // Cleared before the action runs, so the loop repeats only if the action sets it again. When a
    // menu under F10 puts the F7 code in LAST_USER and .T. here, the second pass runs the F7
    // action.
    v.Assign("RETR_USER", Value::Bool(false));
    if (mode == 0) {
      DrawCounter(ctx);
    } else if (mode == 4) {
      // Read afresh on each pass, because the action before may have set a new command.
      int last_user = core::IntVar(ctx, "LAST_USER");
      int last_key = ctx.console().LastKey();
      if (const JournalAction* found = FindJournalKey(ctx, last_user, last_key)) {
        JournalAction action = *found;  // the action may change the table
        proc.set_line(__LINE__);
        action(ctx, fld_ptr);
      } else {
        ctx.console().Bell();  // no such key in the journal
      }
    }
  }
  return core::IntVar(ctx, "RETR");
}

void SpaceMark(Context& ctx) {
  WorkArea& a = ctx.area();
  // The blank record past the end is no asset: there is nothing to mark.
  if (!a.used() || a.Eof()) return;
  if (a.Deleted()) {
    // A mark the counter never saw (set by another program meanwhile) must
    // not take the count below 0: the counter would show "Помечено -1" and
    // Del would leave the current asset alone.
    if (ctx.Check([&] { return a.Recall(); }) && core::NumberVar(ctx, "MARK") > 0)
      AddToNumber(ctx, "MARK", -1);
  } else {
    // MARK moves only when the change to the record succeeded, so a failed write leaves count and
    // flag in step.
    if (ctx.Check([&] { return a.Delete(); })) AddToNumber(ctx, "MARK", 1);
  }
  // Asked for even when the write failed, so the rows show what the table holds.
  ctx.vars().Assign("RETR", Value::Int(2));
}

// On No neither variable is touched: RETR keeps the 1 given by JOURFUNC and the browse goes on.
void EscExit(Context& ctx) {
  if (FRAGEN(ctx, kExitTitle, kExitQuestion)) {
    ctx.vars().Assign("PRGEXIT", Value::Bool(false));
    ctx.vars().Assign("RETR", Value::Int(0));
  }
}

void InstallCoreJournalKeys(Context& ctx) {
  AddJournalKey(ctx, key::kSpace, [](Context& c) { SpaceMark(c); });
  AddJournalKey(ctx, key::kEsc, [](Context& c) { EscExit(c); });
  // The window changed its size: the journal is drawn afresh to fill it.
  AddJournalKey(ctx, key::kResized, [](Context& c) {
    c.vars().Assign("REDRAW", Value::Bool(true));
    c.vars().Assign("RETR", Value::Int(0));
  });
  // A fault inside the settings or the menu goes to the error handler and the
  // journal goes on.
  AddJournalKey(ctx, key::kF9, [](Context& c) {
    c.Protect([&] {
      TuneFromJournal(c);
      return Value();
    });
  });
  AddJournalKey(ctx, key::kF10, [](Context& c) {
    c.Protect([&] { return Value::Char(MENUMAIN(c)); });
  });
}

void InstallNotBuiltJournalKeys(Context& ctx) {
  for (int k : {key::kF5, key::kF8}) AddJournalKey(ctx, k, [](Context& c) { NotInThisVersion(c); });
}

}  // namespace velt
