// The framed text editor: card notes, computation-table formulas, the
// preview of the journal orders.
//
//   std::string notes = ED(ctx, y_srm - 5, x_srm - 25, y_srm + 5, x_srm + 25, old_notes);
//
// The window: an IBOX frame in colour CINP (with shadow, or without when it
// reaches the screen's last row or column), the key legend on the bottom
// edge ("М Е Н Ю:" F5 Печать, F6 Импоpт, F7 Экспоpт, ESC Выход) and the
// status line on the top edge (insert, scroll and word-wrap indicators at
// X2-19..X2-17, "К[ccc]" at X2-15, "Л[lll]" at X2-8). The text is edited by
// the memo editor inside the frame: lines of up to 255 characters, no tab
// expansion, overwrite mode, no scroll mode, no word wrap at the start.
//
// Keys besides the memo editor's: Ins/Alt-I insert mode, F2 word wrap, F3
// scroll mode, F5 print (the "Печатать?" question and the printer of the
// print engine, through Hooks(ctx); without one a message says so), F6 import
// (FINDFILE, then "Импоpтиpовать?": the file's whole contents replace the
// text), F7 export (FINDFILE, "Экспоpтиpовать?", then the encoding: CP866 or
// UTF-8, CP866 first; a file that cannot be written is reported and the text
// stays as it is). Esc, Alt-X and Ctrl-W leave, keeping every change: there
// is no way to leave discarding them.
//
// The whole screen, the cursor shape and the colour are restored on return.
#pragma once

#include <string>

namespace velt {

class Context;
class FunctionTable;

// Edits `text` in the framed window (y1, x1)-(y2, x2); returns the edited
// text (the caller stores or discards it).
std::string ED(Context& ctx, int y1, int x1, int y2, int x2, const std::string& text);

// Registers ED, MFUNC and FINDFILE for stored expressions. MFUNC by name
// works on the innermost ED running (0 when none runs).
void RegisterEditorFunctions(FunctionTable& table);

}  // namespace velt
