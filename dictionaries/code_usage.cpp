/*
 * Counts the records that use the code on the current dictionary record and words the result for
 * the user. The code expressions are evaluated while the dictionary is still the current work
 * area; the values are then compared with the asset records and, for the account dictionary, with
 * the turnover entries. The asset scan moves only the asset area's position and puts it back,
 * while the posting scan borrows the transient area and then selects the dictionary again.
 */
#include "dictionaries/code_usage.h"

#include <algorithm>
#include <vector>

#include "core/config.h"
#include "core/memvars.h"
#include "dictionaries/dict_config.h"
#include "runtime/expr/ast.h"
#include "runtime/expr/operators.h"
#include "runtime/platform/cp866.h"
#include "runtime/value/trim.h"
#include "ui/common/area_roles.h"

namespace velt {
namespace {


// An asset field that holds codes of the dictionary, with the code's value
// on the dictionary record.
struct Link {
  int field;
  Value code;
};

// The linked asset fields, each once; code expressions are evaluated on the
// dictionary's current record (the current work area).
std::vector<Link> AssetLinks(Context& ctx, std::string_view dict_dbf, WorkArea& assets) {
  std::vector<Link> out;
  struct Arrays {
    std::string_view size, dbf, fld, cod;
  };
  // Both groups of configuration arrays go through the same loop, cards first, so a field named in
  // both keeps the code of its card entry.
  for (const Arrays& l : {Arrays{"SIZE_ACCO", "ACCO_DBF", "ACCO_FLD", "ACCO_COD"},
                          Arrays{"SIZE_FILTE", "FILTER_DBF", "FILTER_FLD", "FILTER_COD"}}) {
    const int n = ConfigSize(ctx, l.size);
    for (int i = 1; i <= n; ++i) {
      if (!SameFileName(ConfigText(ctx, l.dbf, i), dict_dbf)) continue;
      const int field = assets.FieldIndex(ConfigText(ctx, l.fld, i));
      if (field < 0 ||
          std::any_of(out.begin(), out.end(), [&](const Link& k) { return k.field == field; }))
        continue;
      const std::string code_expr = ConfigText(ctx, l.cod, i);
      Value code = ctx.Protect([&] { return ctx.eval().Eval(code_expr); });
      // A NIL code makes no link, and its field is not remembered, so a later entry naming the
      // same field may still supply one.
      if (!code.is_nil()) out.push_back({field, std::move(code)});
    }
  }
  return out;
}

int CountAssets(Context& ctx, std::string_view dict_dbf) {
  WorkArea& assets = ctx.areas().area(area::kAssets);
  if (!assets.used()) return 0;
  const std::vector<Link> links = AssetLinks(ctx, dict_dbf, assets);
  if (links.empty()) return 0;
  const uint32_t recno = assets.RecNo();
  const bool at_end = assets.Eof();
  int count = 0;
  // By record number: the journal's selection and order must not hide any.
  const uint32_t total = assets.RecCount();
  for (uint32_t r = 1; r <= total; ++r) {
    if (!assets.Goto(r).ok()) break;
    for (const Link& l : links)
      if (Compare(ctx, NodeKind::kEq, assets.Get(l.field), l.code)) {
        // One match is enough: an asset holding the code in two linked fields adds 1, not 2.
        ++count;
        break;
      }
  }
  // A position at end of file is restored by going one past the last record.
  assets.Goto(at_end ? assets.RecCount() + 1 : recno);
  return count;
}

int CountPostings(Context& ctx, std::string_view dict_dbf) {
  if (!SameFileName(dict_dbf, kAccountDictionary)) return 0;
  // Must run before the Select below, since the expression reads the dictionary's current record.
  const Value code = ctx.Protect([&] { return ctx.eval().Eval(kAccountCodeExpr); });
  if (!code.is_num()) return 0;
  const Value* name = ctx.vars().Find("OBORDBF");
  const std::string file = name != nullptr && name->is_char() ? name->str() : "oborot.dbf";
  // A table that cannot be found gives 0 before the current area is changed.
  if (!ctx.areas().Resolve(file)) return 0;
  const int saved = ctx.areas().current_number();
  ctx.areas().Select(area::kTransient);
  WorkArea& t = ctx.area();
  int count = 0;
  OpenOptions shared;
  shared.shared = true;
  shared.read_only = true;
  if (ctx.Check([&] { return t.Use(file, shared); })) {
    const int debet = t.FieldIndex("DEBET"), kredit = t.FieldIndex("KREDIT");
    const double c = code.num();
    // An entry with the code on both the debit and the credit side counts once; a missing field
    // has index -1 and is passed over.
    for (t.GoTop(); !t.Eof(); t.Skip(1))
      if ((debet >= 0 && NumbersEqual(t.GetNum(debet), c)) ||
          (kredit >= 0 && NumbersEqual(t.GetNum(kredit), c)))
        ++count;
    t.Close();
  }
  ctx.areas().Select(saved);
  return count;
}

}  // namespace

CodeUsage CountCodeUsage(Context& ctx, std::string_view dict_dbf) {
  CodeUsage u;
  // Past the last record there is no code to look for, so both counts stay 0.
  if (ctx.area().Eof()) return u;
  u.assets = CountAssets(ctx, dict_dbf);
  u.postings = CountPostings(ctx, dict_dbf);
  return u;
}

std::string UsageNote(const CodeUsage& usage) {
  if (!usage.any()) return {};
  std::string note("Код есть"_cp);
  // The separator becomes a comma only after the asset part, so postings alone give "Код есть в
  // проводках: 5".
  const char* sep = " ";
  if (usage.assets > 0) {
    note += sep + std::string("в карточках: "_cp) + std::to_string(usage.assets);
    sep = ", ";
  }
  if (usage.postings > 0)
    note += sep + std::string("в проводках: "_cp) + std::to_string(usage.postings);
  return note;
}

}  // namespace velt
