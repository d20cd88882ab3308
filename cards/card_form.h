// The asset card: the full-screen form of the current asset record (work
// area 1), laid out by the card arrays of "account.vlt" (ACCO_FLD, ACCO_NAM,
// ACCO_ROW, ACCO_COL, ACCO_DBF, ACCO_NTX, ACCO_COD, ACCO_SCR, SIZE_ACCO), with
// the asset's postings window (OBOROT) at the right.
//
// Screen, colour CINP: an IBOX frame over the whole screen; the title
// " И H В Е H Т А Р H А Я   К А Р Т О Ч К А " centred on row Y_MIN in CL; on
// row Y_MAX from column X_MIN+8 " М Е Н Ю: " in CL and the key legend in
// CMENU. Field i: its label at row Y_MIN+ACCO_ROW[i], column
// X_MIN+ACCO_COL[i], its value one column after the label; a field linked to
// a dictionary shows MDICT's text for its code instead (21 blanks when the
// dictionary file does not exist; such a field cannot be edited). The current
// field shows its value as a highlighted edit field (the fifth pair of CINP).
//
// Keys of the card:
//   Up, Left / Down, Right   previous / next field, wrapping round;
//   Enter or a data key      edits the current field: a plain field in place
//                            with its own type and width, a dictionary field
//                            through DICTFIND (a data key types the code
//                            directly); an edit ended by Enter, Del or a data
//                            key moves to the next field, and a changed value
//                            redraws every field first;
//   F2                       enters the postings window;
//   F4                       the monthly calculation (RASCHET, through its
//                            slot; a notice when it is not linked in) and
//                            the postings window again;
//   F5                       the asset's history over the months on disk
//                            (HISTVELT, card_history.h);
//   Esc                      leaves the card.
// Every edit writes its field at once, and the figures that follow it
// (cards/card_derived.h) are set and shown with it. Any change sets the
// public RETR to 0, and the card then commits the tables when it is left.
#pragma once

#include "runtime/expr/context.h"
#include "runtime/expr/function_table.h"

namespace velt {

// Asks " С О З Д А Т Ь " / "Новую каpточку?" (Да first). On Да appends a blank
// asset record (it becomes current) holding 0 in every numeric field, fills
// it from the selection in force so that it passes it, sets RETR to 0 and
// returns true; false on Нет or Esc. The card opened next on that record
// treats it as new (see card_derived.h).
// The screen is put back. A selection is in force when there are criteria
// and I->N_FILTER is not empty; each criterion's field then takes the value
// of the term of I->L_FILTER that names it (grammar in filter_text.h); a
// logical field without a term becomes false, any other keeps its 0 or blank.
bool NEWVELT(Context& ctx);

// Shows and edits the card of the current record of work area 1 until Esc.
// The screen and the colour are put back.
void INPVELT(Context& ctx);

// The card's frame, title and key legend.
void DRAWINP(Context& ctx);

// Registers NEWVELT, INPVELT and DRAWINP.
void RegisterCardFunctions(FunctionTable& table);

// The journal's keys of the card: Ins (NEWVELT, then INPVELT on the new
// record) and Enter (INPVELT), added to the journal's key table. Enter on the
// blank record past the end of an empty journal does nothing.
void InstallCardJournalKeys(Context& ctx);

}  // namespace velt
