// The program's main procedure and its set-up steps: run-time settings, the
// public variables every screen reads (geometry, months, frames, colours,
// messages, menu memory), the configuration, the period directory with its
// tables, then the journal in a loop until the user leaves.
//
// Steps of the libraries below the core are called directly (INITFORMUL
// and INITCALC after INITPMSG). Steps of the libraries above it go through the slots of
// Hooks(ctx) (ui/hooks/feature_hooks.h) that app/register_all.cpp fills:
//   init_filter   in the main loop whenever the frame is redrawn
//                 (selection line and stored filter);
//   mark_recall   by CLOSEDBF, before the asset table is closed;
//   recover_interrupted  after the period directory is set up, before the
//                 tables are opened (what a killed run left is cleared).
// A step whose slot is empty is noted in MissingSteps(ctx); the scenario
// tests fail on any.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/expr/context.h"
#include "runtime/value/value.h"

namespace velt {

// The whole run: set-up, the main loop, shut-down. `param1` is the first
// command-line word (a non-string counts as ""): "/A" at its start rebuilds
// every index; "/C" forces the colour scheme, "/M" the monochrome one (all
// tests on the upper-cased word). Returns after the shut-down; a fatal fault
// leaves by ProgramExit (the caller closes the tables and the terminal).
void VELT_B(Context& ctx, const Value& param1);

// The set-up of a start between the mouse and the main loop: run-time
// settings, public variables, colours, messages, formulas, the calculator,
// menus, configuration, the period directory under `cur_path`, then (with
// `open_tables`) the tables and their indexes. The tools and the tests start
// the program through it, so they meet what a start of velt leaves.
struct StartUpOptions {
  std::string param1;    // the command-line word (colours, "/A")
  std::string cur_path;  // empty: the current directory (GETDIR)
  bool make_dir = true;  // create the period directory when it is missing
  bool open_tables = true;
};
void StartUp(Context& ctx, const StartUpOptions& options);
// The last steps of StartUp alone: tables created and opened, indexes.
void OpenTables(Context& ctx, bool rebuild_indexes);

// The steps of VELT_B, callable one by one (tests, month switching).
void INITSETS(Context& ctx);
void INITVARS(Context& ctx);
void INITCOLOR(Context& ctx, const Value& color);
void INITPMSG(Context& ctx);
void INITMENU(Context& ctx);
// Clears the selection marks (MARKRECALL, when registered), selects area 1
// and closes the asset table. Returns " ".
std::string CLOSEDBF(Context& ctx);

// The journal loop alone: while PRGEXIT, redraw the frame when REDRAW asks
// (DRAWVELT, DRAWDATE, INITFILTER) and run the browse of area 1 with the
// columns JOUR_JOU / JOUR_NAM and the key function JOURFUNC.
void MainLoop(Context& ctx);

// Tests on the command-line word.
bool WantsIndexRebuild(std::string_view param1);         // begins with "/A"
bool WantsColor(std::string_view param1, bool adapter);  // the scheme rule

// Runs a step of a library above the core through its slot, under Protect.
// An empty slot (that library is not linked in) runs nothing and notes
// `name` in MissingSteps(ctx).
void RunStep(Context& ctx, const std::function<void(Context&)>& step, std::string_view name);
// The steps start-up and shut-down found no slot for, in order.
std::vector<std::string>& MissingSteps(Context& ctx);

}  // namespace velt
