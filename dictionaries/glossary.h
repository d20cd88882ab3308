// The glossary: the " Словарь " box of the main menu, one prompt per
// dictionary of "diction.vlt" (DICT_PRM), and the full-screen browse of the
// dictionary chosen there, where its entries are added, edited, deleted,
// searched and printed.
//
// Glossary screen of dictionary k: the whole screen framed with IBOX in
// colour C, the title TITL1 (" С Л О В А Р Ь \"<prompt>\" ") in CL on the top
// edge, the key legend (MENUGLOSS) on the bottom row, and the browse of
// DICT_DBF[k] on rows Y_MIN+1..Y_MAX-1 with one column per record of the
// structure file DICT_STR[k] (FIELD_NAME, headed by NAME_FIELD). The
// structure file and then the dictionary use work area 2, which is closed
// when the screen closes; the dictionary is held exclusively meanwhile.
//
// Keys of the screen (GLOSSFUNC):
//   Enter or a data key (ISDATA; the key is put back so that the edit starts
//         with it): edits the current cell's field in place;
//   Ins   appends a blank entry;
//   Del   DELGLOSS (" У Д А Л И Т Ь " / "Текущую запись?", Нет first); when
//         assets (or, for the account dictionary, postings) carry the entry's
//         code, a note above the question says how many;
//   F5    prints the dictionary through the table print (Hooks(ctx).dblpt1);
//   F6    FINDGLOSS on the current column;
//   Esc   leaves the screen; the box shows again on that dictionary.
// On an empty dictionary Enter, data keys and Del say so and change nothing.
//
// Every index that the configuration names for the dictionary (DICT_NTX
// first, as the order, then the card's and the selection's ACCO_NTX and
// FILTER_NTX of the same table) is open while the screen edits, so a code
// added or changed is found at once by the card's look-up and the pick lists.
//
// Privates of MENUDICT read by the functions below (by name, as stored
// expressions would): DICT_FLD and DICT_NAM (arrays of the fields and their
// headings, trimmed) and TITL1.
#pragma once

#include <string>
#include <string_view>

#include "runtime/expr/context.h"
#include "runtime/expr/function_table.h"

namespace velt {

// The box of " Словарь " with the corners the main menu gives (it grows down
// when the dictionaries do not fit and scrolls past the screen, ui/menu/drop_down.h).
// Returns " " on Esc.
// With no dictionary configured a warning says so. Hot keys of the box are
// bound while it waits for a choice. REQUIRES: the public memvars of
// start-up and the configuration arrays (SIZE_DICT, DICT_*).
std::string MENUDICT(Context& ctx, int y1, int x1, int y2, int x2);

// The glossary screen of dictionary k (1-based) over whatever is on the
// screen; MENUDICT's step for a choice. Declares the privates itself.
void GlossaryScreen(Context& ctx, int k);

// The key legend on row Y_MAX: " МЕНЮ:" in CL from column X_MIN+10, then the
// pairs INS Созд., Enter Ввод, DEL Удал., F5 Печать, F6 Искать, ESC Выход,
// each key as a display-only field (unselected pair of CMENU), its label in
// the standard pair of CMENU. The colour is put back.
std::string MENUGLOSS(Context& ctx);

// The screen's browse function (mode, column): 0 end, 1 go on, 2 re-read.
// REQUIRES: the privates of a glossary screen; the dictionary current.
int GLOSSFUNC(Context& ctx, int mode, int fld_ptr);

// Asks, in the box (y1, x1)-(y2, x2), for a value of column fld_ptr's field
// (it starts as the empty value of that field's type and width) and goes to
// the first record, from the top in the current order, whose field equals it
// ("=": a text over the field's whole width). Not found: the bell,
// "Поиск не удачен..." and the record stays. Esc: nothing moves. The screen
// and the colour are put back.
std::string FINDGLOSS(Context& ctx, int fld_ptr, double y1, double x1, double y2, double x2);

// Registers MENUDICT, MENUGLOSS, GLOSSFUNC and FINDGLOSS.
void RegisterGlossaryFunctions(FunctionTable& table);

}  // namespace velt
