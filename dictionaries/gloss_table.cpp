/*
 * Prepares the table that a glossary screen edits. The structure file is read into column lists
 * first, then the dictionary replaces it in the same work area, together with the indexes that
 * must follow its changes. Both steps use the current area, so the caller selects it beforehand.
 * Once the screen has stored DICT_FLD, column numbers are mapped to fields through it.
 */
#include "dictionaries/gloss_table.h"

#include <algorithm>

#include "core/memvars.h"
#include "dictionaries/dict_config.h"
#include "runtime/expr/messages.h"
#include "runtime/value/trim.h"

namespace velt {
namespace {

// Keeps the order of first arrival, which OpenGlossaryTable relies on to find the dictionary's own
// index at the front.
void AddOnce(std::vector<std::string>* list, const std::string& file) {
  if (file.empty()) return;
  for (const std::string& f : *list)
    if (SameFileName(f, file)) return;
  list->push_back(file);
}

void ReportMissingField(Context& ctx, std::string_view field, const std::string& file) {
  ErrorInfo e;
  e.gen_code = gen::kNoVar;
  e.subsystem = "BASE";
  e.description = std::string(msg::kNoVar);
  e.operation = std::string(field);
  e.filename = file;
  e.can_default = true;
  ctx.RaiseError(e);
}

}  // namespace

bool ReadGlossaryColumns(Context& ctx, const std::string& str_file, GlossaryColumns* out) {
  WorkArea& a = ctx.area();
  if (!ctx.Check([&] { return a.Use(str_file); })) return false;
  const int name = a.FieldIndex("FIELD_NAME");
  const int heading = a.FieldIndex("NAME_FIELD");
  // Only FIELD_NAME is required; without NAME_FIELD the headings are empty texts.
  if (name < 0) {
    ReportMissingField(ctx, "FIELD_NAME", str_file);
    return false;
  }
  out->fields.clear();
  out->headings.clear();
  // Each record adds one item to both lists, so a field and its heading share an index. A blank
  // name is kept as an empty text, not skipped.
  for (ctx.Check([&] { return a.GoTop(); }); !a.Eof(); a.Skip(1)) {
    const Value f = a.Get(name);
    out->fields.push_back(AllTrim(f.is_char() ? f.str() : std::string()));
    const Value h = heading >= 0 ? a.Get(heading) : Value();
    out->headings.push_back(AllTrim(h.is_char() ? h.str() : std::string()));
  }
  return true;
}

std::vector<std::string> DictionaryIndexes(Context& ctx, int k) {
  std::vector<std::string> out;
  const std::string dbf = ConfigText(ctx, "DICT_DBF", k);
  AddOnce(&out, ConfigText(ctx, "DICT_NTX", k));
  struct Links {
    std::string_view size, dbf, ntx;
  };
  for (const Links& l : {Links{"SIZE_ACCO", "ACCO_DBF", "ACCO_NTX"},
                         Links{"SIZE_FILTE", "FILTER_DBF", "FILTER_NTX"}}) {
    // The smaller of the configured size and the real array length bounds the loop: a size of 5
    // with 3 index names reads items 1 to 3.
    const int n = std::min(ConfigSize(ctx, l.size), core::ArrayLength(ctx, l.ntx));
    // With DICT_NTX "a.ntx" and links to the same table naming "A.NTX" and "b.ntx", the result is
    // "a.ntx", "b.ntx".
    for (int i = 1; i <= n; ++i)
      if (SameFileName(ConfigText(ctx, l.dbf, i), dbf)) AddOnce(&out, ConfigText(ctx, l.ntx, i));
  }
  return out;
}

bool OpenGlossaryTable(Context& ctx, int k) {
  WorkArea& a = ctx.area();
  const std::string dbf = ConfigText(ctx, "DICT_DBF", k);
  const std::string own_index = ConfigText(ctx, "DICT_NTX", k);
  if (!ctx.Check([&] { return a.Use(dbf); })) return false;
  bool ordered = false;  // the dictionary's own index, first in the list, is open
  for (const std::string& ntx : DictionaryIndexes(ctx, k)) {
    // The card's and the selection's own indexes are kept when they exist;
    // only the dictionary's own one must be there.
    const bool own = SameFileName(ntx, own_index);
    if (!own && !ctx.areas().Resolve(ntx)) continue;
    // An index that fails to open does not stop the loop; the table stays usable with the others.
    const bool opened = ctx.Check([&] { return a.OpenIndex(ntx); });
    if (own) ordered = opened;
  }
  // Order 1 is the first index opened. If the dictionary's own index did not open, that could be
  // another one, so record order is used instead.
  ctx.Check([&] { return a.SetOrder(ordered ? 1 : 0); });
  ctx.Check([&] { return a.GoTop(); });
  return true;
}

int GlossaryField(Context& ctx, int column) {
  const std::string name = core::ArrayText(ctx, "DICT_FLD", column);
  const int field = ctx.area().FieldIndex(name);
  if (field < 0) ReportMissingField(ctx, name, ctx.area().path());
  return field;
}

}  // namespace velt
