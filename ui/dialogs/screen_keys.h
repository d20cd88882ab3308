// The keys of each screen, in one table per screen: the key legend on the
// screen's bottom edge and the F1 help window are both drawn from it, so the
// two never disagree.
//
// A screen tells which it is while it runs (KeyScreenScope); F1, bound for the
// whole run by InstallKeyHelp, shows the help of the innermost screen running.
// A screen that reads its keys without the hot keys (InKey) calls
// ShowCurrentKeyHelp on F1 itself.
//
// Usage:
//   KeyScreenScope keys(ctx, KeyScreen::kCard);
//   WriteScreenLegend(ctx, KeyScreen::kCard, y_max, x_min + 8, x_max - 1);
//   ...
//   if (k == key::kF1) ShowCurrentKeyHelp(ctx);
#pragma once

#include <span>
#include <string_view>

#include <vector>

#include "runtime/expr/context.h"
#include "ui/dialogs/key_legend.h"

namespace velt {

enum class KeyScreen {
  kJournal,
  kCard,
  kPostings,    // the posting window beside the card
  kMenu,        // the main menu and its boxes
  kGlossary,    // one dictionary, full-screen
  kComeTable,   // the month's computation table
  kEditor,      // the text editor
  kCalculator,  // the pop-up calculator
  kMonthCheck,  // the check of the month
  kHistory,     // the history of one asset over the months
};

struct ScreenKey {
  std::string_view key;     // as shown ("Enter", "F2"), CP866
  std::string_view legend;  // its word on the bottom edge; empty: help only
  std::string_view help;    // what it does, in the F1 window
};

struct ScreenKeys {
  std::string_view title;  // the help window's title, letter-spaced
  std::string_view menu;   // the legend's label (" М Е Н Ю: "); empty: no label
  // The legend as one line of plain text ("F4-Чистить│F8-Буфер"), for a
  // window too small for fields; otherwise each key as a field.
  bool plain_legend = false;
  std::span<const ScreenKey> keys;
};

const ScreenKeys& KeysOf(KeyScreen screen);

// The keys of `screen` that its legend shows, with their words.
std::vector<KeyLegend> LegendKeys(KeyScreen screen);

// F1 itself, which every screen has: added to each help, and to a legend
// that has room for it.
const ScreenKey& HelpKey();

// The legend of `screen` at row/col (or as far left as `left` when it needs
// the room for its blanks): the label in colour CL, then each key
// with a legend word: the key name in the key colour of CMENU (its
// unselected pair, or the enhanced pair where that looks like the standard
// one, as in the monochrome scheme), its word in the standard pair, one
// blank between entries. F1 follows when it ends at or before `right`. A
// plain legend is one text in colour CL. Leaves CMENU set (CL for a plain
// one): the caller sets its own colour back.
void WriteScreenLegend(Context& ctx, KeyScreen screen, int row, int col, int right,
                       int left = -1);

// A full-screen window of the card's kind: the IBOX frame over the whole
// screen in colour CINP, `title` (CP866) in CL centred on its top edge and
// the legend of `screen` on its bottom edge. Leaves CINP set.
void DrawScreenFrame(Context& ctx, std::string_view title, KeyScreen screen);

// The help window of `screen`, centred on Y_SRM/X_SRM: each key and what it
// does, then "Любая клавиша - возврат" on its bottom edge; any key closes it
// and puts back the screen, the colour and the cursor.
void ShowKeyHelp(Context& ctx, KeyScreen screen);

// While it lives, `screen` is the one whose help F1 shows.
class KeyScreenScope {
 public:
  KeyScreenScope(Context& ctx, KeyScreen screen);
  ~KeyScreenScope();
  KeyScreenScope(const KeyScreenScope&) = delete;
  KeyScreenScope& operator=(const KeyScreenScope&) = delete;

 private:
  Context& ctx_;
};

// The help of the innermost screen running; a bell when none runs or the
// help is already open.
void ShowCurrentKeyHelp(Context& ctx);

// Binds F1 to ShowCurrentKeyHelp for the whole run (start-up).
void InstallKeyHelp(Context& ctx);

// Registers HELPKEYS() (the help of the screen running) for stored expressions.
void RegisterKeyHelpFunctions(FunctionTable& table);

}  // namespace velt
