/*
 * Computes the card's dependent figures and writes them into the asset record, going through
 * helpers that look each field up by name and do nothing when it is absent or of another type. The
 * card's key loop calls FollowTypedField after each changed field, and CompleteNewCard runs once
 * when the card is left. Both consult the set of typed names, so a figure the user entered is
 * kept. The note of a new record travels from NoteNewCard to TakeNewCard in state held by the
 * context.
 */
#include "cards/card_derived.h"

#include <cstdlib>
#include <optional>

#include "core/memvars.h"
#include "core/months_in_service.h"
#include "ui/common/area_roles.h"

namespace velt {
namespace {

struct NewCardNote {
  uint32_t recno = 0;  // 0: none
};

// Puts `x` into the numeric field `name` when the table has it; true when
// the field's value changed.
bool PutNumber(Context& ctx, WorkArea& a, std::string_view name, double x) {
  const int f = a.FieldIndex(name);
  if (f < 0 || a.Field(f).type != FieldType::kNumeric) return false;
  const FieldDesc& d = a.Field(f);
  const Value old = a.Get(f);
  // A blank field can read as 0, so the raw text is tested too: when it ends in a space the number
  // is still written, and the blank becomes a stored 0.
  if (old.is_num() && old.num() == x && !a.GetRaw(f).empty() && a.GetRaw(f).back() != ' ')
    return false;
  ctx.Check([&] { return a.Put(f, Value::Num(x, d.width, d.decimals)); });
  return true;
}

// An empty result means the field is absent or not numeric, which callers must tell apart from a
// stored 0.
std::optional<double> Number(WorkArea& a, std::string_view name) {
  const int f = a.FieldIndex(name);
  if (f < 0 || a.Field(f).type != FieldType::kNumeric) return std::nullopt;
  return a.GetNum(f);
}

// The year and month of the open period, from the name of its directory.
bool OpenMonth(Context& ctx, int* year, int* month) {
  std::string dir = core::TextVar(ctx, "BAL_PATH");
  while (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  // Takes the last seven characters as YYYY.MM: "/data/2024.03/" loses its slash and gives 2024
  // and 3, while month 13 is refused. A shorter path must stop here, before the subtraction below
  // wraps round.
  if (dir.size() < 7) return false;
  const std::string name = dir.substr(dir.size() - 7);
  if (name[4] != '.') return false;
  for (int i : {0, 1, 2, 3, 5, 6})
    if (name[static_cast<std::size_t>(i)] < '0' || name[static_cast<std::size_t>(i)] > '9')
      return false;
  *year = std::atoi(name.substr(0, 4).c_str());
  *month = std::atoi(name.substr(5, 2).c_str());
  return *month >= 1 && *month <= 12;
}

bool SetMonths(Context& ctx, WorkArea& a) {
  const int f = a.FieldIndex("DATE_IN");
  if (f < 0 || a.Field(f).type != FieldType::kDate || !Number(a, "MONTHS")) return false;
  const Value d = a.Get(f);
  int year = 0, month = 0;
  if (!d.is_date() || !OpenMonth(ctx, &year, &month)) return false;
  const std::optional<int> months = MonthsInService(d.date(), year, month);
  return months && PutNumber(ctx, a, "MONTHS", *months);
}

bool SetResidual(Context& ctx, WorkArea& a, std::string_view field) {
  const std::optional<double> debet = Number(a, "DEBET"), kredit = Number(a, "KREDIT");
  if (!debet || !kredit) return false;
  return PutNumber(ctx, a, field, *debet - *kredit);
}

bool SetTaxCost(Context& ctx, WorkArea& a) {
  const std::optional<double> debet = Number(a, "DEBET");
  return debet && PutNumber(ctx, a, "TAXCOST", *debet);
}

}  // namespace

void FillNewRecord(Context& ctx, WorkArea& assets) {
  const std::vector<FieldDesc>& fields = assets.Fields();
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].type == FieldType::kNumeric) {
      const int f = static_cast<int>(i);
      ctx.Check([&] { return assets.Put(f, Value::Num(0, fields[i].width, fields[i].decimals)); });
    }
  // Must follow the loop, which has just put 0 in these two fields as well.
  PutNumber(ctx, assets, "METHOD", 1);
  PutNumber(ctx, assets, "TAXMETHOD", 1);
}

void NoteNewCard(Context& ctx, uint32_t recno) { ctx.State<NewCardNote>().recno = recno; }

bool TakeNewCard(Context& ctx, uint32_t recno) {
  NewCardNote& note = ctx.State<NewCardNote>();
  const bool is_new = note.recno != 0 && note.recno == recno;
  // Cleared even on a mismatch: with 12 noted, opening record 7 returns false, and so does opening
  // 12 afterwards.
  note.recno = 0;
  return is_new;
}

bool FollowTypedField(Context& ctx, CardEdits& edits, const std::string& field) {
  // Names are compared exactly, so the caller passes them in upper case.
  edits.typed.insert(field);
  WorkArea& a = ctx.areas().area(area::kAssets);
  auto typed = [&](const char* f) { return edits.typed.count(f) != 0; };
  bool changed = false;
  if (field == "DEBET" || field == "KREDIT") {
    changed |= SetResidual(ctx, a, "SALDO");
    if (edits.is_new && !typed("YEARSALDO")) changed |= SetResidual(ctx, a, "YEARSALDO");
    if (edits.is_new && field == "DEBET" && !typed("TAXCOST")) changed |= SetTaxCost(ctx, a);
  }
  if (field == "DATE_IN" && !typed("MONTHS")) changed |= SetMonths(ctx, a);
  return changed;
}

bool CompleteNewCard(Context& ctx, const CardEdits& edits) {
  if (!edits.is_new) return false;
  WorkArea& a = ctx.areas().area(area::kAssets);
  auto typed = [&](const char* f) { return edits.typed.count(f) != 0; };
  bool changed = false;
  if (!typed("MONTHS")) changed |= SetMonths(ctx, a);
  if (!typed("YEARSALDO")) changed |= SetResidual(ctx, a, "YEARSALDO");
  if (!typed("TAXCOST")) changed |= SetTaxCost(ctx, a);
  return changed;
}

}  // namespace velt
