/*
 * Decides whether a dictionary name means an open work area or a file, and makes that dictionary
 * current for the life of a scope object. The constructor records what it changed in ok_ and
 * opened_, and the destructor undoes just that. Callers must test ok() before using the area.
 */
#include "dictionaries/dict_source.h"

namespace velt {

int DictionaryAreaOf(std::string_view namedict) {
  // "B->CODE" gives 2 and "b->CODE" gives 0; the size test comes first because characters 1 and 2
  // are read after it.
  if (namedict.size() < 3 || namedict[1] != '-' || namedict[2] != '>') return 0;
  char c = namedict[0];
  if (c < 'A' || c > 'J') return 0;
  return c - 'A' + 1;
}

bool DictionaryExists(Context& ctx, std::string_view namedict) {
  if (int n = DictionaryAreaOf(namedict)) return ctx.areas().area(n).used();
  if (namedict.empty()) return false;
  return ctx.areas().Resolve(std::string(namedict)).has_value();
}

DictionaryScope::DictionaryScope(Context& ctx, std::string_view namedict, std::string_view nameindx)
    : ctx_(ctx), saved_area_(ctx.areas().current_number()) {
  if (int n = DictionaryAreaOf(namedict)) {
    area_ = n;
    ctx_.areas().Select(area_);
    WorkArea& a = area();
    if (!a.used()) {
      ErrorInfo e;
      e.gen_code = gen::kNoAlias;
      e.subsystem = "BASE";
      e.description = "Alias does not exist";
      e.operation = std::string(namedict.substr(0, 3));
      e.can_default = true;
      ctx_.RaiseError(e);
      return;
    }
    saved_recno_ = a.RecNo();
    indexed_ = a.Order() != 0;
    ok_ = true;
    return;
  }
  ctx_.areas().Select(area_);
  WorkArea& a = area();
  OpenOptions shared;
  shared.shared = true;
  const std::string file(namedict);
  // On failure both flags stay false, so the destructor only selects the earlier area again.
  if (!ctx_.Check([&] { return a.Use(file, shared); })) return;
  opened_ = true;
  ok_ = true;
  if (!nameindx.empty()) {
    const std::string index(nameindx);
    indexed_ = ctx_.Check([&] { return a.OpenIndex(index); });
    if (indexed_) ctx_.Check([&] { return a.SetOrder(1); });
  }
  ctx_.Check([&] { return a.GoTop(); });
}

DictionaryScope::~DictionaryScope() {
  WorkArea& a = area();
  if (opened_) {
    a.Close();
  } else if (ok_) {
    a.Goto(saved_recno_);
  }
  ctx_.areas().Select(saved_area_);
}

uint32_t LiveRecCount(WorkArea& area) {
  if (!area.shared()) return area.RecCount();
  // Moving past the end makes the engine re-read the count from the file.
  const uint32_t recno = area.RecNo();
  // Noted before the jump: if the pointer was past the end at 11 and two records were added to 10,
  // it must end at 13, since 11 is now a real record.
  const bool at_end = area.Eof();
  area.Goto(area.RecCount() + 1);
  const uint32_t count = area.RecCount();
  area.Goto(at_end ? count + 1 : recno);
  return count;
}

}  // namespace velt
