// The figures a card keeps in step by itself, so that a new asset is
// charged from the right month without the user working them out:
//   - a new record holds 0 in every numeric field (METHOD and TAXMETHOD 1,
//     the default methods), never blanks;
//   - SALDO := DEBET - KREDIT whenever either is typed;
//   - MONTHS := the months in service from DATE_IN to the open month when
//     DATE_IN is typed, or a new card is stored, and MONTHS was not typed;
//   - on a new card, YEARSALDO := DEBET - KREDIT (the residual at entry) and
//     TAXCOST := DEBET, unless typed.
// Each rule applies only where the asset table has its fields.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "runtime/expr/context.h"

namespace velt {

// What one opening of the card has seen.
struct CardEdits {
  bool is_new = false;          // the record NEWVELT has just appended
  std::set<std::string> typed;  // fields the user has changed
};

// Zeros (and the default methods) into the record just appended.
void FillNewRecord(Context& ctx, WorkArea& assets);
// NEWVELT notes the record it appended; the card opened next on that record
// takes it (once) as new.
void NoteNewCard(Context& ctx, uint32_t recno);
bool TakeNewCard(Context& ctx, uint32_t recno);

// After the user changed `field` on the card (which counts as typed from
// then on): the fields that follow it. True when any of them changed.
bool FollowTypedField(Context& ctx, CardEdits& edits, const std::string& field);
// When the card is left: a new card gets what it was not given.
bool CompleteNewCard(Context& ctx, const CardEdits& edits);

}  // namespace velt
