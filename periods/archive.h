// The " Архив " box of the main menu and its four actions: save the open
// month to a drive, restore a month from a drive, open another month of the
// hard disk, delete months of the hard disk.
//
// The drives are the directories of DISKAB (runtime/platform/drives.h).
// Copies onto a drive and restores from one are built in a scratch
// directory and put into place by a rename (period_files.h), so a drive that
// fills up or is pulled out leaves its earlier copy and the local month as
// they were; the message says what failed. A restore over a month that
// exists on the hard disk asks once more and keeps the replaced files.
#pragma once

#include "runtime/expr/context.h"

namespace velt {

// The box: " сохранить    ", " восстановить ", " пеpеключить  ", " удалить      "
// in colour CMENU with TBOX, from item LEVEL2_6; the menu hot keys work while
// it waits. After an action that set RETR to 0 the item is remembered in
// LEVEL2_6 and two Esc close this box and the main menu.
void MENUARHIV(Context& ctx, int y1, int x1, int y2, int x2);

// Copies the open month to drive/YYYY.MM; the journal comes back on the same
// record with the configured selection and no marks (RETR 0).
void SAVEARHIV(Context& ctx);
// Brings a month of a drive into CUR_PATH/YYYY.MM (files of the same name
// replaced, others kept) and opens it (T_DATE, REDRAW, RETR 0).
void LOADARHIV(Context& ctx);
// Opens another month of the hard disk (T_DATE, REDRAW, RETR 0).
void OLDARHIV(Context& ctx);
// Deletes months of the hard disk until the list is left with Esc; the open
// month is refused.
void DELARHIV(Context& ctx);

}  // namespace velt
