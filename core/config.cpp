#include "core/config.h"

#include <string>
#include <vector>

#include "core/memvars.h"
#include "runtime/platform/cp866.h"
#include "runtime/value/trim.h"
#include "ui/common/area_roles.h"
#include "ui/format/value_format.h"

namespace velt {
namespace {

constexpr const char* kConfigTable = "config.vlt";
constexpr const char* kMarkColumn = "iif(delete(),chr(16),' ')";
constexpr const char* kMarkField = "delete()";

struct FileName {
  const char* memvar;
  const char* name;
};
constexpr FileName kFileNames[] = {
    {"MAINDBF", "velt.dbf"},      {"MAINSTR", "velt.str"},   {"OBORDBF", "oborot.dbf"},
    {"OBORSTR", "oborot.str"},    {"OBORNTX", "oborot.ntx"}, {"RASHETDIC", "species.dic"},
    {"RASHETNTX", "species.ntx"},
};

// How a field of a configuration table becomes an array element.
enum class Take { kAsStored, kAllTrim, kRTrim };

struct Column {
  const char* array;
  const char* field;
  Take take;
};

// Opens a start-up table in area 8 (closing what was there); faults go to the
// error handler. False when it is not open afterwards.
bool OpenTransient(Context& ctx, const char* name) {
  ctx.areas().Select(area::kTransient);
  ctx.Check([&] { return ctx.area().Use(name); });
  return ctx.area().used();
}

// Value of a field of the current record of the current area through the
// evaluator, so that a missing field is reported like any undefined name.
Value FieldOf(Context& ctx, const char* field) { return ctx.EvalText(field); }

Value Taken(const Value& v, Take take) {
  if (!v.is_char() || take == Take::kAsStored) return v;
  return Value::Char(take == Take::kAllTrim ? AllTrim(v.str()) : RTrim(v.str()));
}

// Reads every record (physical order, deleted ones included) of the table in
// area 8 into the arrays of `columns`, from element `first` on.
void ReadRecords(Context& ctx, const std::vector<Column>& columns, std::vector<Value>& arrays,
                 int first) {
  WorkArea& a = ctx.area();
  uint32_t n = a.RecCount();
  for (uint32_t r = 1; r <= n; ++r) {
    a.Goto(r);
    for (std::size_t c = 0; c < columns.size(); ++c)
      arrays[c].array()->items[first - 1 + r - 1] =
          Taken(FieldOf(ctx, columns[c].field), columns[c].take);
  }
}

// One of the tables that give a size memvar and arrays created only when the
// table has records.
void ReadSized(Context& ctx, const char* table, const char* size_var,
               const std::vector<Column>& columns) {
  int n = OpenTransient(ctx, table) ? static_cast<int>(ctx.area().RecCount()) : 0;
  ctx.vars().SetPublic(size_var, Value::Int(n));
  if (n == 0) return;
  std::vector<Value> arrays;
  for (std::size_t c = 0; c < columns.size(); ++c) arrays.push_back(Value::NewArray(n));
  ReadRecords(ctx, columns, arrays, 1);
  for (std::size_t c = 0; c < columns.size(); ++c)
    ctx.vars().SetPublic(columns[c].array, arrays[c]);
}

void ReadJournal(Context& ctx) {
  int n = OpenTransient(ctx, "journal.vlt") ? static_cast<int>(ctx.area().RecCount()) : 0;
  Value jou = Value::NewArray(n + 1), fld = Value::NewArray(n + 1), nam = Value::NewArray(n + 1);
  jou.array()->items[0] = Value::Char(kMarkColumn);
  fld.array()->items[0] = Value::Char(kMarkField);
  nam.array()->items[0] = Value::Char("");
  WorkArea& a = ctx.area();
  for (int r = 1; r <= n; ++r) {
    a.Goto(r);
    Value field = FieldOf(ctx, "FIELD_NAME");
    Value heading = FieldOf(ctx, "NAME_FIELD");
    Value iif = FieldOf(ctx, "IIF_STR");
    std::string f = field.is_char() ? AllTrim(field.str()) : std::string();
    std::string e = iif.is_char() ? AllTrim(iif.str()) : std::string();
    jou.array()->items[r] = Value::Char(e.empty() ? f : e);
    fld.array()->items[r] = Value::Char(f);
    nam.array()->items[r] =
        Value::Char(heading.is_char() ? RTrim(heading.str()) : std::string());
  }
  ctx.vars().SetPublic("JOUR_JOU", jou);
  ctx.vars().SetPublic("JOUR_FLD", fld);
  ctx.vars().SetPublic("JOUR_NAM", nam);
}

constexpr std::string_view kInUse =
    "рабочий каталог уже занят другой копией программы (она держит config.vlt)."_cp;

// CP866, like every text of the program; main shows it after the terminal is back.
std::string InUseMessage(Context& ctx) {
  std::string dir = Utf8ToCp866(ctx.areas().working_dir());
  return "velt: " + dir + ": " + std::string(kInUse) + "\nvelt: " + dir +
         ": the working directory is in use by another copy of velt (config.vlt is held).\n";
}

// Opens "config.vlt" in area 9. Held by another running copy: the run ends.
void OpenConfig(Context& ctx) {
  ctx.areas().Select(area::kConfig);
  for (;;) {
    Status s = ctx.area().Use(kConfigTable);
    if (s.ok()) return;
    if (s.info().gen_code == gen::kOpen && s.info().os_code == kOsSharingViolation) {
      ctx.State<StartupMessage>().text = InUseMessage(ctx);
      throw ProgramExit{1};
    }
    if (ctx.RaiseError(s.info()).action != ErrorResult::Action::kRetry) return;
  }
}

// PIC_SUM / LEN_SUM from the declared width and decimals of I->FORMAT, whose
// stored value is scratch and starts at 0.
void ReadFormat(Context& ctx) {
  WorkArea& cfg = ctx.areas().area(area::kConfig);
  Value format = core::ConfigField(ctx, "FORMAT");
  std::string pic = format.is_num() ? PICTN(format) : std::string();
  int i = cfg.used() ? cfg.FieldIndex("FORMAT") : -1;
  if (i >= 0) {
    const FieldDesc& f = cfg.Field(i);
    ctx.Check([&] { return cfg.Put(i, Value::Num(0, f.width, f.decimals)); });
  }
  ctx.vars().SetPublic("PIC_SUM", Value::Char(pic));
  ctx.vars().SetPublic("LEN_SUM", Value::Int(static_cast<int64_t>(pic.size())));
}

}  // namespace

void INITCONFIG(Context& ctx) {
  Variables& v = ctx.vars();
  v.SetPublic("PRGEXIT", Value::Bool(true));
  v.SetPublic("REDRAW", Value::Bool(true));
  for (const FileName& f : kFileNames) v.SetPublic(f.memvar, Value::Char(f.name));

  OpenConfig(ctx);
  ReadFormat(ctx);

  ReadJournal(ctx);
  ReadSized(ctx, "account.vlt", "SIZE_ACCO",
            {{"ACCO_FLD", "FIELD_NAME", Take::kAllTrim},
             {"ACCO_NAM", "NAME_FIELD", Take::kAllTrim},
             {"ACCO_IIF", "IIF_STR", Take::kAllTrim},
             {"ACCO_ROW", "CUR_ROW", Take::kAsStored},
             {"ACCO_COL", "CUR_COL", Take::kAsStored},
             {"ACCO_DBF", "DICT_DBF", Take::kAllTrim},
             {"ACCO_NTX", "DICT_NTX", Take::kAllTrim},
             {"ACCO_COD", "FIELD_COD", Take::kAllTrim},
             {"ACCO_SCR", "FIELD_SCR", Take::kAllTrim}});
  ReadSized(ctx, "filter.vlt", "SIZE_FILTE",
            {{"FILTER_FLD", "FIELD_NAME", Take::kAllTrim},
             {"FILTER_NAM", "NAME_FIELD", Take::kAllTrim},
             {"FILTER_IIF", "IIF_STR", Take::kAllTrim},
             {"FILTER_DBF", "DICT_DBF", Take::kAllTrim},
             {"FILTER_NTX", "DICT_NTX", Take::kAllTrim},
             {"FILTER_COD", "FIELD_COD", Take::kAllTrim},
             {"FILTER_SCR", "FIELD_SCR", Take::kAllTrim}});
  ReadSized(ctx, "index.vlt", "SIZE_INDX",
            {{"INDEX_PRM", "INDEX_PRM", Take::kAsStored},
             {"INDEX_NTX", "INDEX_NTX", Take::kAllTrim},
             {"INDEX_KEY", "INDEX_KEY", Take::kAllTrim}});
  ReadSized(ctx, "diction.vlt", "SIZE_DICT",
            {{"DICT_PRM", "DICT_PRM", Take::kAsStored},
             {"DICT_DBF", "DICT_DBF", Take::kAllTrim},
             {"DICT_NTX", "DICT_NTX", Take::kAllTrim},
             {"DICT_KEY", "DICT_KEY", Take::kAllTrim},
             {"DICT_STR", "DICT_STR", Take::kAllTrim}});
  ctx.areas().area(area::kTransient).Close();
}

void CommitConfig(Context& ctx) {
  WorkArea& cfg = ctx.areas().area(area::kConfig);
  if (cfg.used()) ctx.Check([&] { return cfg.Commit(); });
}

}  // namespace velt
