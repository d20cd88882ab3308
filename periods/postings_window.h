// The postings of one asset beside its card: a framed list of the entries of
// the postings table whose NUMBER is the asset's, where the user looks at,
// adds, changes and deletes them.
//
// Window (privates Y1, X1, Y2, X2 of OBOROT, read by DRAWOBOR): rows Y_MIN+2
// to Y_MAX-2, columns X_MAX-34 to X_MAX-1, a DBOX frame in colour CINP; the
// key line on row Y_MAX. The list shows DEBET, KREDIT and SUMMA under
// " Дебет", "Кpедит" and "Сумма" in colour CL, in the order of the
// postings index (debit, then credit account).
//
// Keys of the list (OBORFUNC):
//   Enter or a data key (ISDATA; the key is put back so that the edit
//         starts with it): on the debit or credit column the account picker
//         over "balans.dic" (DICTFIND; a data key types the account
//         directly), on the amount column an edit in the cell;
//   Ins   a new entry of the asset, accounts and amount 0;
//   Del   DELGLOSS: after the question the entry goes and the table is
//         packed at once;
//   Esc   leaves the list.
// Enter, data keys and Del do nothing when the asset has no entry under the
// cursor, so nothing but the asset's own entries is ever changed.
#pragma once

#include "runtime/expr/context.h"
#include "runtime/expr/function_table.h"

namespace velt {

// REQUIRES: the asset table in work area 1 on the asset. Opens the postings
// table (OBORDBF with OBORNTX) in work area 2 exclusively for the list and
// closes it; the current work area, the colour and the bottom screen row
// are put back, the frame and the last picture of the list stay.
void OBOROT(Context& ctx);

// OBOROT, or with `enter` false the list drawn and left at once (an Esc is
// put into the keyboard buffer once the table is open, so that it is never
// left over for the caller when the table cannot be opened).
void ShowPostingsWindow(Context& ctx, bool enter);

// The frame and the key line. REQUIRES: the privates Y1, X1, Y2, X2.
void DRAWOBOR(Context& ctx);

// The list's browse function (mode, column): 0 end, 1 go on, 2 re-read.
int OBORFUNC(Context& ctx, int mode, int fld_ptr);

// Registers OBOROT, DRAWOBOR and OBORFUNC.
void RegisterPostingsFunctions(FunctionTable& table);

}  // namespace velt
