// Deleting assets from the journal (Del): the marked assets, or the current
// one when nothing is marked, with all of their postings.
#pragma once

#include "runtime/expr/context.h"

namespace velt {

// Asks " У Д А Л И Т Ь " / "Лицевые счета?" (Нет first). On Нет or Esc:
// RETR := 1 and nothing changes. On Да: "Ждите... Удаляю..."; with MARK 0
// the current asset is marked, otherwise MARK := 0; then every asset record
// that carries the mark is removed from the asset table (pack; the open
// indexes follow) and the postings of the postings table (OBORDBF with
// OBORNTX, opened in area 2) whose NUMBER is one of theirs are removed too;
// the asset table goes to its first record; RETR := 2.
//
// Exactly the marked assets and their postings go, never others:
//  - marked records hidden by the selection in force go as well (the pack
//    removes every marked record), and so do their postings;
//  - a posting is kept while an asset that stays carries its number (asset
//    numbers may repeat; postings are linked by number only);
//  - a posting that carried a deleted mark beforehand (a calculation broken
//    off before its own pack) is kept.
// When the postings table or its index cannot be opened (reported by the
// error handler) nothing is deleted and RETR := 1.
void DELVELT(Context& ctx);

}  // namespace velt
