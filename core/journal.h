// The journal screen: its frame and titles, the key function of its browse
// with its own keys, and the title screen.
//
// Screen (80x25): frame of IBOX in colour C; " В Е Д О М О С Т Ь " centred
// on row 0 in CL; the period title from column X_MAX-15 of row 0 (15 blocks in
// C, then e.g. "МАЙ 1996г." in CL); the browse on rows 1..21, columns 1..78;
// rows 22-23 the selection line (INITFILTER); on row 24 the marks counter
// (14 blocks from column 2, "Помечено N" over them in CL) and
// "║ F10-М Е Н Ю ║" from column X_MAX-16 in CL.
//
// Command protocol: LAST_USER (numeric) and RETR_USER (logical) are privates
// of each JOURFUNC call, visible to what it calls; a menu sets LAST_USER to a
// journal key and RETR_USER to .T., and JOURFUNC dispatches once more. RETR
// (public) is the browse's answer: 0 restart the browse, 1 go on, 2 re-read.
// Keys are dispatched through the key table of journal_keys.h.
#pragma once

#include <string>

#include "runtime/expr/context.h"
// The menus' hot-key handlers DELKEY ... MINUSKEY, LEFTKEYMEN, RIGHTKEYME.
#include "ui/menu/menu_keys.h"

namespace velt {

void DRAWVELT(Context& ctx);
void DRAWDATE(Context& ctx);

// The browse's key function: MODE 0 idle (draws the marks counter), 1..3
// nothing, 4 dispatches LAST_USER or the last key. Returns RETR.
int JOURFUNC(Context& ctx, int mode, int fld_ptr);

// The key table's own lines: Space (mark toggle) and Esc (exit question).
// Added to the key table by InstallCore (core_functions.h).
void SpaceMark(Context& ctx);
void EscExit(Context& ctx);
// Adds the core's own keys to the context's key table: Space, Esc, F9 (the
// settings, TUNE) and F10 (the main menu, MENUMAIN).
void InstallCoreJournalKeys(Context& ctx);
// F5 (computation tables) and F8 (month switching) until their subsystems
// are linked in: the one-line "not in this version" message. Call it before
// the subsystems add their keys, which then replace these.
void InstallNotBuiltJournalKeys(Context& ctx);

// The title screen in colour CT until a key is pressed.
void DRAWTITLE(Context& ctx);

}  // namespace velt
