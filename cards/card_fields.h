// The fields of the asset card as "account.vlt" lays them out, and how one is
// shown: its label, then its value or, for a field linked to a dictionary,
// the dictionary's text for its code.
#pragma once

#include <string>
#include <vector>

#include "runtime/expr/context.h"

namespace velt {

struct CardField {
  std::string field;                     // asset-table field (ACCO_FLD)
  std::string label;                     // ACCO_NAM
  int row = 0, col = 0;                  // of the label, on the screen
  std::string dict, index, code, shown;  // ACCO_DBF, ACCO_NTX, ACCO_COD, ACCO_SCR
  int index_in_table = -1;               // field number in work area 1, -1 when absent
  // Set when the dictionary could not be read: reported once, then the field
  // shows blanks and takes no edit for the rest of the card.
  mutable bool dictionary_failed = false;

  int value_col() const { return col + static_cast<int>(label.size()) + 1; }
  bool has_dictionary() const { return !dict.empty(); }
};

// The card fields from the ACCO_ arrays, placed from Y_MIN / X_MIN. A field
// that the asset table lacks is reported to the error handler once, here,
// and is shown blank and never edited.
std::vector<CardField> LoadCardFields(Context& ctx);

// Blanks shown for a field whose dictionary cannot be found or read.
inline constexpr int kMissingDictionaryWidth = 21;

// What the card shows for the field on the current record of area 1; a
// dictionary's text is cut where the posting window begins.
Value ShownValue(Context& ctx, const CardField& f);

// Whether Enter or a data key can edit the field: it exists, it is not a memo,
// and its dictionary, if it has one, exists and could be read.
bool CanEdit(Context& ctx, const CardField& f);

// Label in the standard colour, then the shown value: plain, or as a
// highlighted edit field when `current`.
void DrawCardField(Context& ctx, const CardField& f, bool current);

}  // namespace velt
