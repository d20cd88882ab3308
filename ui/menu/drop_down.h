// A drop-down box of the main menu: the exploding, shadowed TBOX box in
// colour CMENU, its prompts one per row from (y1+1, x1+1), separators written
// from column x1 so that their end blocks join the box's sides, and the light
// bar over the prompts with the box's hot keys bound (menu_keys.h).
//
//   DropDown box(ctx, y1, x1, y2, x2, {BoxLine::Prompt(" Создать      {INS}"_cp), ...});
//   for (int item = start;;) {
//     int choice = box.Choose(item);   // 0 = Esc
//     if (choice == 0) break;
//     item = choice;
//     ...perform it...
//     box.Restore();                   // the box as it was chosen from
//   }
//
// Prompts are padded with blanks (or cut) to the box's inner width, so the
// highlight always spans the box. A box too low for its lines grows downward,
// at most to the row above the screen's last, where its shadow still shows;
// lines beyond that scroll inside the box: the light bar moves the window of
// lines so the highlighted prompt is always shown, and a "▲" or "▼" on the
// right side of the frame tells that lines lie above or below.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/expr/context.h"

namespace velt {

struct BoxLine {
  std::string text;  // CP866
  bool separator = false;
  static BoxLine Prompt(std::string_view text) { return {std::string(text), false}; }
  static BoxLine Separator(std::string_view text) { return {std::string(text), true}; }
};

class DropDown {
 public:
  // Draws the box (grown as told above) and sets the menu depth LEVEL to 2.
  DropDown(Context& ctx, int y1, int x1, int y2, int x2, std::vector<BoxLine> lines);

  // New texts for the lines (the box keeps its size).
  void SetLines(std::vector<BoxLine> lines) { lines_ = std::move(lines); }

  // Writes the lines, binds the box's hot keys, runs the light bar starting
  // on prompt `start` (1-based, separators not counted; out of range = 1),
  // unbinds the keys and keeps an image of the screen. Returns the prompt
  // chosen (Enter, PgUp, PgDn or its first letter) or 0 for Esc.
  int Choose(int start);
  // Puts back the screen image that the last Choose kept.
  void Restore();

  int bottom() const { return y2_; }
  int rows() const { return y2_ - y1_ - 1; }

 private:
  Context& ctx_;
  int y1_, x1_, y2_, x2_;
  std::vector<BoxLine> lines_;
  std::string image_;

  std::string Padded(const std::string& text) const;
  int ChooseFitting(const std::vector<int>& prompt_lines, int start);
  int ChooseScrolling(const std::vector<int>& prompt_lines, int start);
  void DrawWindow(const std::vector<int>& prompt_lines, int top, int current);
};

// The bottom row a box from row `y1` reaches when it grows to hold `lines`
// lines, given its own bottom `y2` and the screen's last row `y_max`.
int GrownBottom(int y1, int y2, int lines, int y_max);

}  // namespace velt
