// The configuration loader: "config.vlt" opened in work area 9 (alias I) for
// the whole run, and the five start-up tables read into public arrays.
//
// Public variables made here:
//   PRGEXIT, REDRAW (.T.); MAINDBF, MAINSTR, OBORDBF, OBORSTR, OBORNTX,
//   RASHETDIC, RASHETNTX (file names);
//   PIC_SUM (picture of I->FORMAT, every digit, blank and sign as "9"),
//   LEN_SUM (its length); I->FORMAT is then set to 0;
//   JOUR_JOU, JOUR_FLD, JOUR_NAM: "journal.vlt" records + 1; element 1 is the
//     mark column ("iif(delete(),chr(16),' ')", "delete()", "");
//   SIZE_ACCO and ACCO_FLD/NAM/IIF/DBF/NTX/COD/SCR (trimmed), ACCO_ROW/COL;
//   SIZE_FILTE and FILTER_FLD/NAM/IIF/DBF/NTX/COD/SCR;
//   SIZE_INDX and INDEX_PRM (as stored), INDEX_NTX, INDEX_KEY;
//   SIZE_DICT and DICT_PRM (as stored), DICT_DBF, DICT_NTX, DICT_KEY, DICT_STR.
// An array of an empty table is not created (its size is 0). Records are
// read in physical order, deleted ones included.
//
// Faults: a table that cannot be opened or lacks a field goes to the error
// handler. "config.vlt" held by another running copy ends the program at
// once: the message goes into the context's StartupMessage and ProgramExit{1}
// is thrown; main prints the message once the terminal is restored.
#pragma once

#include <string>

#include "runtime/expr/context.h"

namespace velt {

// A message for the user's terminal after the screen is restored (CP866), set
// by start-up when the run cannot go on. Held by the context.
struct StartupMessage {
  std::string text;
};

void INITCONFIG(Context& ctx);

// Writes the configuration record out at once, so that a setting just
// changed (the selection, the working date) outlives a kill. A write that
// fails goes to the error handler.
void CommitConfig(Context& ctx);


}  // namespace velt
