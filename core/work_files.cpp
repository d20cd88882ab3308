// CREATEDBF, OPENDBF, CREATENTX and OPENNTX: the work tables of the period
// directory and their indexes.
#include <algorithm>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/memvars.h"
#include "core/period.h"
#include "runtime/platform/cp866.h"
#include "runtime/platform/dos_error.h"
#include "runtime/platform/file_system.h"
#include "ui/common/area_roles.h"
#include "ui/dialogs/dialogs.h"

namespace velt {
namespace {

constexpr std::string_view kSorting = "Сортирую..."_cp;
// str pads numbers with blanks on the left, so the joined text sorts as the numbers do: in two
// positions " 2" comes before "10".
constexpr const char* kPostingsKey = "str(NUMBER)+str(DEBET)+str(KREDIT)";
// OPENNTX attaches no index when SIZE_INDX is below 1 or above this.
constexpr int kMaxOrders = 5;

// The dot is looked for in the last part of the path alone: "m.01/main" becomes "m.01/main.dbf",
// while "main.dat" stays as it is.
std::string WithExtension(const std::string& name, const char* ext) {
  std::string base = fs::BaseName(name);
  return base.find('.') == std::string::npos ? name + ext : name;
}

bool FileExists(const std::string& path) { return fs::ResolveCaseInsensitive(path).has_value(); }

std::string UsePath(Context& ctx) { return core::TextVar(ctx, "USE_PATH"); }

constexpr std::string_view kOutside = "Имя файла вне рабочего каталога"_cp;

// The file names come from the configuration tables: one that leads outside
// the working directory and its period directories ("..", an absolute path,
// a link) is refused with a message, and nothing is created, opened or
// rebuilt under it.
bool Inside(Context& ctx, const std::string& path) {
  const std::string& work = ctx.areas().working_dir();
  // An absolute path is tested as it stands; joined to the working directory it would pass for a
  // path inside it.
  const std::string full = !path.empty() && path[0] == '/' ? path : fs::JoinPath(work, path);
  if (fs::IsInside(full, {work})) return true;
  ErrorInfo e;
  e.gen_code = gen::kOpen;
  e.os_code = DosErrorCode(EACCES);
  e.severity = 2;
  e.subsystem = "VELT";
  e.description = std::string(kOutside);
  e.filename = path;
  e.operation = "OPEN";
  // The handler may let the program go on; the result is false all the same, and callers leave the
  // file out.
  e.can_default = true;
  ctx.RaiseError(e);
  return false;
}

// Creates `table` of the period directory from its structure file when the
// table is missing; whatever is open in the current area is closed first.
void CreateMissing(Context& ctx, const std::string& table, const std::string& structure) {
  // The table goes under USE_PATH, while the structure file is named relative to the working
  // directory.
  std::string path = UsePath(ctx) + table;
  if (!Inside(ctx, path) || !Inside(ctx, structure)) return;
  // An existing table is left alone, with its data, and the current area is not closed for it.
  // This makes CREATEDBF repeatable.
  if (FileExists(WithExtension(path, ".dbf"))) return;
  ctx.area().Close();
  ctx.Check([&] { return ctx.areas().CreateFrom(path, structure); });
}

// The notice shown while one index is built.
void SortingNotice(Context& ctx, const std::string& name) {
  Console& con = ctx.console();
  double y = core::NumberVar(ctx, "Y_SRM"), x = core::NumberVar(ctx, "X_SRM");
  con.SetColor(core::TextVar(ctx, "CW"));
  BOXTENJ(ctx, y - 2, x - 10, y + 2, x + 10, core::TextVar(ctx, "IBOX"));
  con.SetColor(core::TextVar(ctx, "CL"));
  con.Write(static_cast<int>(y - 2), static_cast<int>(x - 5), kSorting);
  con.SetColor(core::TextVar(ctx, "CW"));
  // Centres the name: eight characters around X_SRM 39 start at column 35.
  con.Write(static_cast<int>(y), static_cast<int>(x - static_cast<double>(name.size()) / 2), name);
  con.Refresh();
}

// Builds `file` over the table of the current area with the key text `key`;
// a key that does not compile or a failed build goes to the error handler.
void BuildIndex(Context& ctx, const std::string& file, const std::string& key) {
  int area = ctx.areas().current_number();
  ctx.Protect([&] {
    // The key is compiled for this area, so its field names are read from the table being indexed.
    KeyFn fn = ctx.eval().KeyOf(key, area);
    ctx.Check([&] { return ctx.area().CreateIndex(file, key, fn); });
    return Value();
  });
}

// Without `log` the presence of the file decides, not its contents: an index that exists is taken
// as it is.
bool NeedsBuild(bool log, const std::string& file) {
  return log || !FileExists(WithExtension(file, ".ntx"));
}

}  // namespace

void CREATEDBF(Context& ctx) {
  ctx.areas().Select(1);
  CreateMissing(ctx, core::TextVar(ctx, "MAINDBF"), core::TextVar(ctx, "MAINSTR"));
  CreateMissing(ctx, core::TextVar(ctx, "OBORDBF"), core::TextVar(ctx, "OBORSTR"));
  int n = core::IntVar(ctx, "SIZE_DICT");
  for (int i = 1; i <= n; ++i)
    CreateMissing(ctx, core::ArrayText(ctx, "DICT_DBF", i), core::ArrayText(ctx, "DICT_STR", i));
}

void OPENDBF(Context& ctx) {
  ctx.areas().Select(1);
  std::string path = UsePath(ctx) + core::TextVar(ctx, "MAINDBF");
  if (Inside(ctx, path)) ctx.Check([&] { return ctx.area().Use(path); });
  // Runs even when the table was refused or failed to open; with area 1 empty it sets MARK to 0.
  COUNTMARKS(ctx);
}

void COUNTMARKS(Context& ctx) {
  WorkArea& a = ctx.areas().area(area::kAssets);
  long marks = 0;
  if (a.used()) {
    const uint32_t rec = a.RecNo();  // past the last record at the end
    const uint32_t count = a.RecCount();
    // Goes by record number, which passes by the current order. The position is put back
    // afterwards, so a browse can go on from its row.
    for (uint32_t r = 1; r <= count; ++r)
      if (a.Goto(r).ok() && a.Deleted()) ++marks;
    ctx.Check([&] { return a.Goto(rec); });
  }
  ctx.vars().Assign("MARK", Value::Int(marks));
}

void CREATENTX(Context& ctx, bool log) { CREATENTX(ctx, log, {}); }

// Expects the asset table in the current area, as OPENDBF leaves it. `kept` names asset indexes to
// pass over even when `log` asks for a full rebuild; it has no bearing on the postings and
// dictionary indexes. Area, colour and screen are put back at the end.
void CREATENTX(Context& ctx, bool log, const std::vector<std::string>& kept) {
  Console& con = ctx.console();
  const std::string color = con.color().text;
  const int area = ctx.areas().current_number();
  const std::string screen = con.SaveRect(0, 0, con.MaxRow(), con.MaxCol());
  const std::string use = UsePath(ctx);

  int orders = core::IntVar(ctx, "SIZE_INDX");
  for (int i = 1; i <= orders; ++i) {
    std::string ntx = core::ArrayText(ctx, "INDEX_NTX", i);
    const bool keep = std::any_of(kept.begin(), kept.end(),
                                  [&](const std::string& k) { return fs::NamesEqual(k, ntx); });
    // The tests run from left to right: a kept index is passed over before its path is tested, so
    // it raises no message.
    if (keep || !Inside(ctx, use + ntx) || !NeedsBuild(log, use + ntx)) continue;
    SortingNotice(ctx, ntx);
    BuildIndex(ctx, use + ntx, core::ArrayText(ctx, "INDEX_KEY", i));
  }
  if (ctx.area().used()) ctx.Check([&] { return ctx.area().GoTop(); });

  std::string postings_ntx = core::TextVar(ctx, "OBORNTX");
  // Both names are tested, because the build opens the table as well as writing the index.
  if (Inside(ctx, use + postings_ntx) && Inside(ctx, use + core::TextVar(ctx, "OBORDBF")) &&
      NeedsBuild(log, use + postings_ntx)) {
    // A separate area, so that the asset table stays open in its own while the postings are
    // indexed.
    ctx.areas().Select(area::kTransient);
    ctx.Check([&] { return ctx.area().Use(use + core::TextVar(ctx, "OBORDBF")); });
    SortingNotice(ctx, postings_ntx);
    // The table may have failed to open; then there is nothing to build over, and the Close below
    // still leaves the area empty.
    if (ctx.area().used()) BuildIndex(ctx, use + postings_ntx, kPostingsKey);
    ctx.area().Close();
  }

  int dicts = core::IntVar(ctx, "SIZE_DICT");
  for (int i = 1; i <= dicts; ++i) {
    std::string ntx = core::ArrayText(ctx, "DICT_NTX", i);
    // A dictionary may be configured without an index; its empty name is dropped before a path is
    // made of it.
    if (ntx.empty() || !Inside(ctx, use + ntx) ||
        !Inside(ctx, use + core::ArrayText(ctx, "DICT_DBF", i)) || !NeedsBuild(log, use + ntx))
      continue;
    SortingNotice(ctx, ntx);
    ctx.areas().Select(area::kTransient);
    ctx.Check([&] { return ctx.area().Use(use + core::ArrayText(ctx, "DICT_DBF", i)); });
    if (ctx.area().used()) BuildIndex(ctx, use + ntx, core::ArrayText(ctx, "DICT_KEY", i));
    ctx.area().Close();
  }

  con.RestoreRect(0, 0, con.MaxRow(), con.MaxCol(), screen);
  // The builds above may leave the transient area selected, and OPENNTX works on whatever area is
  // current.
  ctx.areas().Select(area);
  con.SetColor(color);
}

void OPENNTX(Context& ctx) {
  WorkArea& a = ctx.area();
  int orders = core::IntVar(ctx, "SIZE_INDX");
  if (a.used() && orders >= 1 && orders <= kMaxOrders) {
    const std::string use = UsePath(ctx);
    // Indexes opened earlier are closed first so that numbering starts afresh: the first file
    // opened becomes order 1, the second order 2.
    a.CloseIndexes();
    for (int i = 1; i <= orders; ++i) {
      std::string file = use + core::ArrayText(ctx, "INDEX_NTX", i);
      std::string key = core::ArrayText(ctx, "INDEX_KEY", i);
      if (Inside(ctx, file)) ctx.Check([&] { return a.OpenIndex(file, key); });
    }
  }
  if (!a.used()) return;
  Value order = core::ConfigField(ctx, "REGIM_SORT");
  // REGIM_SORT picks among the indexes by opening order, so 2 means the second one. Order 0, also
  // used when the field is not a number, is plain record order.
  int k = order.is_num() ? static_cast<int>(order.num()) : 0;
  ctx.Check([&] { return a.SetOrder(k); });
}

}  // namespace velt
