// The work areas every part of the program gives the same table. The asset
// table stays open in area 1 for the whole run, the configuration record in
// area 9 (alias I); the others are opened by a step and closed by it again.
#pragma once

namespace velt::area {

inline constexpr int kAssets = 1;     // velt.dbf, the journal's table
inline constexpr int kPostings = 2;     // oborot.dbf, or the totals made from it
inline constexpr int kGroup = 3;      // the dictionary a calculation or a report groups by
inline constexpr int kBalans = 4;     // balans.dic, the accounts
inline constexpr int kTransient = 8;  // alias H: one step's table (computation table, look-ups)
inline constexpr int kConfig = 9;     // alias I: config.vlt

}  // namespace velt::area
