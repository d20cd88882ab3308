// Typed links between features that live in different libraries.
//
// A feature calls a function of a library below it directly. A call upward
// (the menu opening the glossary, the editor printing through the print
// engine) goes through one of these slots, which app/register_all.cpp fills
// once at start-up. An empty slot means the feature is not linked in: the
// caller says so on screen (never silence) or, for start-up steps, a test
// fails.
//
//   FeatureHooks& h = Hooks(ctx);
//   if (h.mprints) ok = h.mprints(ctx, text);
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/expr/context.h"

namespace velt {

// A drop-down box of the main menu: its corners (top, left, bottom, right).
using MenuBoxFn = std::function<void(Context&, int y1, int x1, int y2, int x2)>;

struct FeatureHooks {
  // --- Start-up, the journal and the card --------------------------------------
  // The selection marks taken off the asset table (MARKRECALL), by CLOSEDBF
  // before the table is closed.
  std::function<void(Context&)> mark_recall;
  // What a killed run left in the working directory and the open month
  // cleared (scratch months, temporaries), at start-up before the tables open.
  std::function<void(Context&)> recover_interrupted;
  // The stored selection applied and its line drawn (INITFILTER), whenever the
  // journal redraws its frame.
  std::function<void(Context&)> init_filter;
  // The calculation of the current or the marked assets (RASCHET): F4 on the card.
  std::function<void(Context&)> raschet;
  // The card of the current record of area 1 (INPVELT): a line of the month
  // check opens its card.
  std::function<void(Context&)> inpvelt;

  // --- Main menu ---------------------------------------------------------------
  // Box of bar title 1..6 (index 0 unused): " Учет ", " Словарь ", " Индекс ",
  // " Печать ", " Сервис ", " Архив ".
  std::array<MenuBoxFn, 7> menu_boxes;
  // The about screen.
  std::function<void(Context&)> about;

  // --- Printing ----------------------------------------------------------------
  // "Печатать?": true to print.
  std::function<bool(Context&)> ques_print;
  // Sends a text to the printer byte by byte; false when the user gave up.
  std::function<bool(Context&, std::string_view text)> mprints;
  // The current work area's table as a text grid: column expressions, column
  // titles (";" separates title lines), a title above the grid.
  std::function<bool(Context&, const std::vector<std::string>& fields,
                     const std::vector<std::string>& titles, std::string_view title)>
      dblpt1;
  // The history of the current asset of area 1 printed from "history.prn"
  // (HISTLPT1): F5 in the card's history.
  std::function<void(Context&)> history_print;
};

inline FeatureHooks& Hooks(Context& ctx) { return ctx.State<FeatureHooks>(); }

}  // namespace velt
