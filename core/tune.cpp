/*
 * Runs a settings dialog as a loop: each pass draws the prompts with their current values, waits
 * for a choice and changes that one setting, so the next pass shows the result. The dictionary
 * choice lives in the memvars RASHETDIC and RASHETNTX; the other settings are fields of the
 * configuration work area, and a commit follows each edit there. A guard object takes the screen,
 * colour and cursor before anything is drawn and puts them back when the dialog ends, also by an
 * exception.
 */
#include "core/tune.h"

#include <string>
#include <vector>

#include "core/config.h"
#include "core/memvars.h"
#include "runtime/expr/eval_error.h"
#include "runtime/expr/messages.h"
#include "runtime/platform/cp866.h"
#include "runtime/value/trim.h"
#include "runtime/widgets/get_read.h"
#include "ui/common/area_roles.h"
#include "ui/dialogs/dialog_support.h"
#include "ui/dialogs/dialogs.h"

namespace velt {
namespace {

constexpr std::string_view kTitle = " Н А С Т Р О Й К А "_cp;
constexpr std::string_view kDebet = "Дебетовый  счет:"_cp;
constexpr std::string_view kKredit = "Кpедитовый счет:"_cp;
constexpr std::string_view kBy = "Pасчет по:"_cp;
constexpr std::string_view kWidth = "Ширина печати:"_cp;
constexpr std::string_view kFeed = "Перевод листа:"_cp;
// Padded to the 13 characters of the other choice, so that one written over the other leaves no
// stray letters; the yes and no texts, both 3 wide, cover each other likewise.
constexpr std::string_view kBySpecies = "ВИДУ ОС      "_cp;
constexpr std::string_view kByDivision = "ПОДPАЗДЕЛЕHИЮ"_cp;
constexpr std::string_view kYes = "ДА "_cp;
constexpr std::string_view kNo = "НЕТ"_cp;

constexpr std::string_view kSpeciesDic = "species.dic";
constexpr std::string_view kSpeciesNtx = "species.ntx";
constexpr std::string_view kDivisionDic = "division.dic";
constexpr std::string_view kDivisionNtx = "division.ntx";

// The match is exact once blanks are trimmed: any other name counts as the division dictionary,
// and the next switch then selects species.
bool BySpecies(Context& ctx) {
  return AllTrim(core::TextVar(ctx, "RASHETDIC")) == kSpeciesDic;
}

void SwitchDictionary(Context& ctx) {
  // Read once, before the first Assign: asking again after RASHETDIC has changed would pair the
  // new table with the wrong index.
  const bool species = BySpecies(ctx);
  ctx.vars().Assign("RASHETDIC", Value::Char(species ? kDivisionDic : kSpeciesDic));
  ctx.vars().Assign("RASHETNTX", Value::Char(species ? kDivisionNtx : kSpeciesNtx));
}

// A change reaches "config.vlt" at once: the settings outlive a crash.
void Commit(Context& ctx) {
  WorkArea& cfg = ctx.areas().area(area::kConfig);
  if (cfg.used()) ctx.Check([&] { return cfg.Commit(); });
}

// A closed configuration area and a missing field both end as index -1 and raise the error, so Get
// and Put run only with a real field. A value that is not logical counts as false and becomes
// true.
void InvertFeed(Context& ctx) {
  WorkArea& cfg = ctx.areas().area(area::kConfig);
  const int f = cfg.used() ? cfg.FieldIndex("IS_LIST") : -1;
  if (f < 0) ThrowEval(gen::kNoVar, std::string(msg::kNoVar), "IS_LIST");
  const Value v = cfg.Get(f);
  ctx.Check([&] { return cfg.Put(f, Value::Bool(!(v.is_bool() && v.log()))); });
  Commit(ctx);
}

void Edit(Context& ctx, int row, int col, std::string_view field) {
  EditNamed(ctx, row, col, "I->" + std::string(field));
  Commit(ctx);
}

struct Item {
  std::string_view prompt;
  int row;  // below Y1
};
// The order is a contract: entry i is drawn by case i of ShowValue and chosen as number i + 1 in
// the switch of TUNE.
constexpr Item kItems[] = {{kDebet, 2}, {kKredit, 4}, {kBy, 6}, {kWidth, 8}, {kFeed, 10}};

// The value shown one column after item i's prompt.
void ShowValue(Context& ctx, int i, int row, int col) {
  Console& con = ctx.console();
  switch (i) {
    case 0:
      con.Say(row, col, core::ConfigField(ctx, "DEBET"));
      break;
    case 1:
      con.Say(row, col, core::ConfigField(ctx, "KREDIT"));
      break;
    case 2:
      con.Write(row, col, BySpecies(ctx) ? kBySpecies : kByDivision);
      break;
    case 3:
      con.Say(row, col, core::ConfigField(ctx, "LEN_LPT1"));
      break;
    default: {
      const Value v = core::ConfigField(ctx, "IS_LIST");
      con.Write(row, col, v.is_bool() && v.log() ? kYes : kNo);
      break;
    }
  }
}

// The screen and the colour, put back on every way out.
class Restorer {
 public:
  explicit Restorer(Console& con)
      : con_(con),
        color_(con.color().text),
        image_(con.SaveRect(0, 0, con.MaxRow(), con.MaxCol())),
        cursor_(con.cursor()) {}
  ~Restorer() {
    con_.RestoreRect(0, 0, con_.MaxRow(), con_.MaxCol(), image_);
    con_.SetColor(color_);
    con_.SetCursor(cursor_);
  }
  Restorer(const Restorer&) = delete;
  Restorer& operator=(const Restorer&) = delete;

 private:
  Console& con_;
  std::string color_;
  std::string image_;
  int cursor_;
};

}  // namespace

void TUNE(Context& ctx, double y1_in, double x1_in, double y2_in, double x2_in) {
  ProcScope proc(ctx, "TUNE", __LINE__);
  Console& con = ctx.console();
  Restorer restore(con);
  const std::string cmenu = core::TextVar(ctx, "CMENU");
  con.SetColor(cmenu);
  BOXTENJ(ctx, y1_in, x1_in, y2_in, x2_in, core::TextVar(ctx, "IBOX"));
  const int y1 = dialog::Pos(y1_in), x1 = dialog::Pos(x1_in);
  con.SetColor(core::TextVar(ctx, "CL"));
  // Centred by length: the 19-character title in a window from column 20 to 60 gives 40 - 9.5 =
  // 30.5, which Pos turns into a column.
  con.Write(y1, dialog::Pos((x1_in + x2_in) / 2 - static_cast<double>(kTitle.size()) / 2), kTitle);

  int current = 1;
  for (;;) {
    con.SetColor(cmenu);
    std::vector<MenuItem> prompts;
    for (int i = 0; i < 5; ++i) {
      const Item& it = kItems[i];
      const int row = y1 + it.row, col = x1 + 2;
      prompts.push_back({row, col, std::string(it.prompt), {}});
      // The 16-character debit prompt starts at x1 + 2, so its value lands at x1 + 2 + 16 + 1 = x1
      // + 19, the column passed to Edit below; a prompt of another length needs that column
      // changed too.
      ShowValue(ctx, i, row, col + static_cast<int>(it.prompt.size()) + 1);
    }
    proc.set_line(__LINE__);
    const int choice = con.Menu(prompts, current);
    if (choice == 0) break;
    current = choice;
    con.SetCursor(1);
    switch (choice) {
      case 1:
        Edit(ctx, y1 + 2, x1 + 19, "DEBET");
        break;
      case 2:
        Edit(ctx, y1 + 4, x1 + 19, "KREDIT");
        break;
      case 3:
        SwitchDictionary(ctx);
        break;
      case 4:
        Edit(ctx, y1 + 8, x1 + 17, "LEN_LPT1");
        break;
      default:
        InvertFeed(ctx);
        break;
    }
    con.SetCursor(0);
  }
}

void TuneFromJournal(Context& ctx) {
  const double y = core::NumberVar(ctx, "Y_SRM"), x = core::NumberVar(ctx, "X_SRM");
  // With Y_SRM at 12 the frame spans rows 6 to 18 and the items fall on rows 8, 10, 12, 14 and 16.
  TUNE(ctx, y - 6, x - 20, y + 6, x + 20);
}

void RegisterTuneFunctions(FunctionTable& t) {
  t.Register("TUNE", [](Context& ctx, Args a) {
    auto n = [&](std::size_t i) { return dialog::NumArg(a, i, "TUNE"); };
    TUNE(ctx, n(0), n(1), n(2), n(3));
    return Value();
  });
}

}  // namespace velt
