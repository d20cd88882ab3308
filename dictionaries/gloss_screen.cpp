// The glossary screen of one dictionary and its key legend.
#include <string>
#include <vector>

#include "core/memvars.h"
#include "dictionaries/dict_config.h"
#include "dictionaries/gloss_table.h"
#include "dictionaries/glossary.h"

#include "runtime/console/key_codes.h"
#include "runtime/platform/cp866.h"
#include "runtime/widgets/browse.h"
#include "runtime/widgets/get_read.h"
#include "ui/dialogs/dialog_support.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/screen_keys.h"

namespace velt {
namespace {

// Shows one dictionary in a framed browse until the user leaves it. GlossaryScreen loads the
// columns and opens the table in its own work area, then draws and browses in a loop, while
// GLOSSFUNC handles the keys. The two share the column arrays and title through named variables,
// and the table name through GlossaryState, so all are set before Browse starts.
constexpr std::string_view kTitleWord = " С Л О В А Р Ь "_cp;
constexpr std::string_view kFootingSep = "─┴─"_cp;

// Element 0 here is what ArrayText reads as item 1, so 1-based browse column numbers fit the
// result directly.
Value TextArray(const std::vector<std::string>& items) {
  Value a = Value::NewArray(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) a.array()->items[i] = Value::Char(items[i]);
  return a;
}

}  // namespace

std::string MENUGLOSS(Context& ctx) {
  Console& con = ctx.console();
  dialog::ColorScope color(con, core::TextVar(ctx, "CL"));
  WriteScreenLegend(ctx, KeyScreen::kGlossary, core::IntVar(ctx, "Y_MAX"),
                    core::IntVar(ctx, "X_MIN") + 10, core::IntVar(ctx, "X_MAX") - 1);
  return " ";
}

void GlossaryScreen(Context& ctx, int k) {
  KeyScreenScope keys(ctx, KeyScreen::kGlossary);
  Console& con = ctx.console();
  const int saved_area = ctx.areas().current_number();
  const std::string titl1 = std::string(kTitleWord) + '"' + ConfigText(ctx, "DICT_PRM", k) + "\" ";
  ctx.vars().Assign("TITL1", Value::Char(titl1));
  // Both calls below work in the current area, so this comes first; if the structure file fails,
  // && skips opening the dictionary.
  ctx.areas().Select(kGlossaryArea);
  GlossaryColumns cols;
  const bool ready =
      ReadGlossaryColumns(ctx, ConfigText(ctx, "DICT_STR", k), &cols) && OpenGlossaryTable(ctx, k);
  // Drawn again to the window's new size whenever it changes.
  int row = 0;
  for (bool resized = true; resized;) {
    resized = false;
    const int y_min = core::IntVar(ctx, "Y_MIN"), y_max = core::IntVar(ctx, "Y_MAX");
    const int x_min = core::IntVar(ctx, "X_MIN"), x_max = core::IntVar(ctx, "X_MAX");
    con.SetColor(core::TextVar(ctx, "C"));
    DRAWBOX(ctx, y_min, x_min, y_max, x_max, core::TextVar(ctx, "IBOX"));
    con.SetColor(core::TextVar(ctx, "CL"));
    con.Write(y_min, dialog::Pos((x_min + x_max) / 2.0 - titl1.size() / 2.0), titl1);
    MENUGLOSS(ctx);
    con.SetColor(core::TextVar(ctx, "C"));
    // Without a table, only the frame, title and legend are drawn before the cleanup below.
    if (!ready) break;
    ctx.vars().Assign("DICT_FLD", TextArray(cols.fields));
    ctx.vars().Assign("DICT_NAM", TextArray(cols.headings));
    BrowseSetup setup;
    setup.top = y_min + 1;
    setup.left = x_min + 1;
    setup.bottom = y_max - 1;
    setup.right = x_max - 1;
    setup.columns = cols.fields;
    setup.headings = cols.headings;
    setup.footing_sep = std::string(kFootingSep);
    // Lives outside the loop, so the row is kept across a resize.
    setup.row_memory = &row;
    setup.resize_key = true;
    setup.user_fn = [&ctx, &resized](int mode, int column) {
      // Caught before GLOSSFUNC, which would ring the bell for this key; the abort ends Browse and
      // the flag starts another pass with fresh bounds.
      if (mode == browse_mode::kException && ctx.console().LastKey() == key::kResized) {
        resized = true;
        return browse_ret::kAbort;
      }
      return GLOSSFUNC(ctx, mode, column);
    };
    GlossaryState& state = ctx.State<GlossaryState>();
    state.dict_dbf = ConfigText(ctx, "DICT_DBF", k);
    Browse(ctx, setup);
    state.dict_dbf.clear();
  }
  // Also reached when opening failed, as the structure file may still be open here.
  ctx.areas().area(kGlossaryArea).Close();
  ctx.areas().Select(saved_area);
}

}  // namespace velt
