// The screens' legends and the F1 help window, both from the key tables.
#include <algorithm>
#include <string>
#include <vector>

#include "runtime/console/key_codes.h"
#include "runtime/platform/cp866.h"
#include "ui/dialogs/dialog_support.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/key_legend.h"
#include "ui/dialogs/screen_keys.h"

namespace velt {
namespace {

// Turns the key table of a screen into its legend line and its F1 help window, so both stay in
// step with one source. A KeyScreenScope puts its screen on a stack kept in the context, and F1
// shows the help of the screen on top. The same shared state records that a help window is open,
// which keeps F1 from opening another over it.
constexpr std::string_view kAnyKey = " Любая клавиша - возврат "_cp;
constexpr std::string_view kPaged = " PgUp PgDn - листать, Esc - возврат "_cp;
// The widest the key names may make their column in the help window; longer names are cut there.
constexpr std::size_t kKeyColumn = 19;

struct RunningScreens {
  std::vector<KeyScreen> stack;
  bool showing = false;
};

// "F4-Чистить│F8-Буфер│..."
std::string PlainLegend(const ScreenKeys& keys) {
  // A key with an empty legend text is passed over here but still gets its line in the help
  // window.
  std::string out;
  for (const ScreenKey& k : keys.keys) {
    if (k.legend.empty()) continue;
    if (!out.empty()) out += '\xB3';  // "│"
    out += std::string(k.key) + "-" + std::string(k.legend);
  }
  return out;
}

std::vector<ScreenKey> HelpLines(const ScreenKeys& keys) {
  std::vector<ScreenKey> lines(keys.keys.begin(), keys.keys.end());
  lines.push_back(HelpKey());
  return lines;
}

// The cursor's place and shape and the colour, put back on every way out.
class ConsoleState {
 public:
  explicit ConsoleState(Console& con)
      : con_(con), shape_(con.cursor()), row_(con.Row()), col_(con.Col()), color_(con.color().text) {}
  ~ConsoleState() {
    con_.SetColor(color_);
    con_.SetPos(row_, col_);
    con_.SetCursor(shape_);
  }
  ConsoleState(const ConsoleState&) = delete;
  ConsoleState& operator=(const ConsoleState&) = delete;

 private:
  Console& con_;
  int shape_, row_, col_;
  std::string color_;
};

}  // namespace

// Leaves the colour set to CINP on return and does not put the caller's colour back.
void DrawScreenFrame(Context& ctx, std::string_view title, KeyScreen screen) {
  Console& con = ctx.console();
  const int y_min = dialog::IntVar(ctx, "Y_MIN"), x_min = dialog::IntVar(ctx, "X_MIN");
  const int y_max = dialog::IntVar(ctx, "Y_MAX"), x_max = dialog::IntVar(ctx, "X_MAX");
  const std::string cinp = dialog::TextVar(ctx, "CINP");
  con.SetColor(cinp);
  DRAWBOX(ctx, y_min, x_min, y_max, x_max, dialog::TextVar(ctx, "IBOX"));
  con.SetColor(dialog::TextVar(ctx, "CL"));
  // CP866 has one byte per character, so size() is the width in columns. With x_min 0, x_max 79
  // and a title of 20, 39.5 - 10 = 29.5 is cut to column 29.
  con.Write(y_min, dialog::Pos((x_min + x_max) / 2.0 - title.size() / 2.0), title);
  WriteScreenLegend(ctx, screen, y_max, x_min + 8, x_max - 1, x_min + 1);
  con.SetColor(cinp);
}

// Fits the legend between `col` and `right` in order of preference: with blanks and F1, with
// blanks, moved left, and last without blanks. A negative `left` forbids the move.
void WriteScreenLegend(Context& ctx, KeyScreen screen, int row, int col, int right, int left) {
  const ScreenKeys& keys = KeysOf(screen);
  Console& con = ctx.console();
  if (keys.plain_legend) {
    con.SetColor(dialog::TextVar(ctx, "CL"));
    con.Write(row, col, PlainLegend(keys));
    return;
  }
  std::vector<KeyLegend> legend = LegendKeys(screen);
  // The last column the legend reaches: with blanks, without, and with F1.
  const int label = static_cast<int>(keys.menu.size());
  // A menu label that does not end in a blank needs one more before the first key.
  const int after_label = !keys.menu.empty() && keys.menu.back() != ' ' ? 1 : 0;
  int tight = 0;
  for (const KeyLegend& k : legend) tight += static_cast<int>(k.key.size() + k.meaning.size());
  // For three keys after a label without a closing blank this gives 2 + 1 = 3.
  const int blanks = legend.empty() ? 0 : static_cast<int>(legend.size()) - 1 + after_label;
  int spaced_end = col + label + tight + blanks - 1;
  // Moved left, as far as allowed, rather than run together.
  if (spaced_end > right && left >= 0 && left < col) {
    // With right 78, left 1 and col 8, an end at 82 moves the legend 4 columns to col 4. An end at
    // 90 moves it only 7, to col 1; it then ends at 83 and is written without blanks.
    const int shift = std::min(spaced_end - right, col - left);
    col -= shift;
    spaced_end -= shift;
  }
  const ScreenKey& help = HelpKey();
  const int help_width = static_cast<int>(help.key.size() + help.legend.size()) + 1;
  // F1 goes in only where it fits with its blank, so adding it never costs the other keys their
  // spacing.
  if (spaced_end + help_width <= right) legend.push_back({help.key, help.legend});
  WriteKeyLegend(ctx, row, col, keys.menu, legend, /*spaced=*/spaced_end <= right);
}

// Sizes the window from the longest key name and help text, limits it to the screen area, then
// shows the lines until a key closes it. What was underneath comes back before the cursor and
// colour do.
void ShowKeyHelp(Context& ctx, KeyScreen screen) {
  Console& con = ctx.console();
  RunningScreens& running = ctx.State<RunningScreens>();
  // Set before the wait for a key, during which F1 can call the handler again; `done` clears it on
  // every way out.
  running.showing = true;
  struct Done {
    RunningScreens& r;
    ~Done() { r.showing = false; }
  } done{running};
  ConsoleState keep(con);

  const ScreenKeys& keys = KeysOf(screen);
  const std::vector<ScreenKey> lines = HelpLines(keys);
  std::size_t key_width = 0, text_width = 0;
  for (const ScreenKey& k : lines) {
    key_width = std::max(key_width, std::min(k.key.size(), kKeyColumn));
    text_width = std::max(text_width, k.help.size());
  }
  const int y_min = dialog::IntVar(ctx, "Y_MIN"), y_max = dialog::IntVar(ctx, "Y_MAX");
  const int x_min = dialog::IntVar(ctx, "X_MIN"), x_max = dialog::IntVar(ctx, "X_MAX");
  const int y_srm = dialog::IntVar(ctx, "Y_SRM"), x_srm = dialog::IntVar(ctx, "X_SRM");
  // Room for the frame and the shadow inside the screen.
  const int max_inner_w = x_max - x_min - 4, max_rows = y_max - y_min - 3;
  int inner_w = static_cast<int>(key_width + 2 + text_width);
  inner_w = std::max({inner_w, static_cast<int>(kAnyKey.size()), static_cast<int>(keys.title.size())});
  // The 2 is one blank column inside each side of the frame.
  inner_w = std::min(inner_w + 2, max_inner_w);
  const int rows = std::min(static_cast<int>(lines.size()), max_rows);
  // With y_srm 12 and 10 rows the top is 12 - 5 - 1 = 6 and the bottom 17. A tall window is held
  // at y_min.
  const int top = std::max(y_min, y_srm - (rows + 1) / 2 - 1);
  const int left = std::max(x_min, x_srm - inner_w / 2 - 1);
  const int bottom = top + rows + 1, right = left + inner_w + 1;

  // Kept in a local image, since the console's single SAVE SCREEN slot may hold the screen of a
  // caller.
  const std::string under = con.SaveRect(0, 0, con.MaxRow(), con.MaxCol());
  con.SetCursor(0);
  con.SetColor(dialog::TextVar(ctx, "CFR"));
  BOXTENJ(ctx, top, left, bottom, right, dialog::TextVar(ctx, "IBOX"));
  const ColorPairs cfr = ParseColor(dialog::TextVar(ctx, "CFR"));
  const std::size_t room = static_cast<std::size_t>(inner_w - 2);
  // A screen too low for every line shows them a page at a time.
  const int pages_from = static_cast<int>(lines.size()) - rows;
  const std::string_view footer = pages_from > 0 ? kPaged : kAnyKey;
  con.SetColor(dialog::TextVar(ctx, "CL"));
  con.Write(top, dialog::Pos((left + right) / 2.0 - keys.title.size() / 2.0), keys.title);
  con.Write(bottom, dialog::Pos((left + right) / 2.0 - footer.size() / 2.0), footer);
  for (int first = 0;;) {
    for (int i = 0; i < rows; ++i) {
      const ScreenKey& k = lines[static_cast<std::size_t>(first + i)];
      std::string name(k.key.substr(0, key_width));
      // Name and text are cut or padded to fixed widths, so each page fully covers the one before
      // it.
      name.resize(key_width, ' ');
      std::string text = "  " + std::string(k.help);
      text.resize(room > name.size() ? room - name.size() : 0, ' ');
      con.WriteAttr(top + 1 + i, left + 2, name, cfr.enhanced);
      con.WriteAttr(top + 1 + i, left + 2 + static_cast<int>(name.size()), text, cfr.standard);
    }
    const int k = con.InKey(0);
    if (pages_from <= 0) break;
    if (k == key::kPgDn || k == key::kDown) {
      first = std::min(pages_from, first + (k == key::kPgDn ? rows : 1));
    } else if (k == key::kPgUp || k == key::kUp) {
      first = std::max(0, first - (k == key::kPgUp ? rows : 1));
    } else {
      break;
    }
  }
  con.RestoreRect(0, 0, con.MaxRow(), con.MaxCol(), under);
}

KeyScreenScope::KeyScreenScope(Context& ctx, KeyScreen screen) : ctx_(ctx) {
  ctx_.State<RunningScreens>().stack.push_back(screen);
}

// Removes the top entry without looking which screen it is, so scopes must be nested.
KeyScreenScope::~KeyScreenScope() {
  std::vector<KeyScreen>& stack = ctx_.State<RunningScreens>().stack;
  if (!stack.empty()) stack.pop_back();
}

void ShowCurrentKeyHelp(Context& ctx) {
  RunningScreens& running = ctx.State<RunningScreens>();
  // F1 only sounds the bell when no screen has announced itself or a help window is already open.
  if (running.stack.empty() || running.showing) {
    ctx.console().Bell();
    return;
  }
  ShowKeyHelp(ctx, running.stack.back());
}

void InstallKeyHelp(Context& ctx) {
  // The handler holds a reference to the context, which must outlive the key binding.
  ctx.console().SetKey(key::kF1, [&ctx](int) { ShowCurrentKeyHelp(ctx); });
}

void RegisterKeyHelpFunctions(FunctionTable& table) {
  table.Register("HELPKEYS", [](Context& ctx, Args) {
    ShowCurrentKeyHelp(ctx);
    return Value();
  });
}

}  // namespace velt
