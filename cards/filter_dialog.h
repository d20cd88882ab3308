// The selection dialog (F6): one line per criterion of "filter.vlt", the
// condition and description it builds (grammar in filter_text.h), stored in
// I->L_FILTER / I->N_FILTER and applied to the journal.
//
// Criterion kinds (FILTER_* arrays, SIZE_FILTE of them):
//  - dictionary (FILTER_DBF not empty): holds a code of the asset field's
//    type, shown as the text MDICT gives for it (21 blanks when the named
//    dictionary file does not exist, and the line cannot be changed then);
//    Enter opens the pick list DICTFIND (Enter picks, Del empties, Esc keeps);
//  - logical (FILTER_IIF not empty): holds the yes/no expression with the
//    field replaced by .T. or .F., shown as its value; Enter toggles it. It
//    always takes part in the condition, as (F) or (.not.F);
//  - plain: a value of the field's type, shown as VARSTR gives it and edited
//    in place one column after the label. A character value starts from the
//    field's width when it reads back empty, so that there is room to type.
//
// Private variables of one INPFILTER call, visible to what it calls:
// VAR_FILTER (array, one value per criterion) and DEL_FILTER (.T. once Del
// asked for the selection to be removed).
#pragma once

#include "runtime/expr/context.h"

namespace velt {

// The dialog in the window with the given corners (the journal passes
// Y_SRM-3, X_SRM-20, Y_SRM+SIZE_FILTE, X_SRM+20): title " В Ы Б О Р К А ",
// legend "Enter" "Ввод", "DEL" "Удалить", "ESC" "Выход" on its bottom row,
// criterion i on row y1+i+1 (label from x1+2). Esc leaves it; Del leaves it
// removing the selection. Afterwards, when Del was used or the new condition
// differs from the stored field under the language's "=" (the stored field is
// blank-padded, so a shorter condition always differs): both texts are stored,
// the marks removed (MARKRECALL), the selection applied (INITFILTER) and RETR
// set to 0. A condition longer than the I->L_FILTER field is not stored (the
// error handler reports it), since a cut condition would not parse.
void INPFILTER(Context& ctx, double y1, double x1, double y2, double x2);

// Del inside the dialog: DEL_FILTER := .T. and an Esc into the keyboard
// buffer, which closes the dialog's menu. Outside the dialog only the Esc.
void DELFILTER(Context& ctx);

}  // namespace velt
