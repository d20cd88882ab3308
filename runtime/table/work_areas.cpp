/*
 * Carries out the work-area commands on the table open in each area, and turns the file names they
 * are given into paths. WorkAreas owns kCount areas numbered from 1, and an area holds at most one
 * Table, made by Use and dropped by Close. Many area methods only test for that table and forward
 * to it; without one they return an empty value or a NotUsed error. A name gets its default
 * extension first, then goes through Resolve if the file must exist or PathForNew if it is to be
 * written. Paths are compared as strings to find a file that is already open.
 */
#include "runtime/table/work_areas.h"
#include "runtime/platform/dos_error.h"

#include <cstring>
#include <ctime>

#include "runtime/platform/cp866.h"
#include "runtime/platform/file_system.h"
#include "runtime/table/dbf_file.h"
#include "runtime/table/field_codec.h"
#include "runtime/table/table.h"
#include "runtime/table/table_messages.h"
#include "runtime/value/number_rules.h"

namespace velt {
namespace {

// Several accessors return const references, so the answer for an area without a table has to be
// an object that outlives the call. These two serve that purpose.
const std::string kEmpty;
const Status kOkStatus;

// The op string tells the error handler which command failed; the filename argument is left empty
// because no file is involved.
Status NotUsed(const char* op) {
  return Status::Error(gen::kNoTable, std::string(table_msg::kNoTable), {}, op);
}

// DOS habit: a name without an extension gets the default one.
std::string WithExtension(const std::string& name, const char* ext) {
  // Only the base name is searched, so a dot in a directory does not count: "data.old/clients"
  // still gets the extension, while "clients.old" keeps its own.
  std::string base = fs::BaseName(name);
  return base.find('.') == std::string::npos ? name + ext : name;
}

// Cuts at the first dot, not the last: "clients.old.dbf" gives the alias CLIENTS.
std::string UpperAlias(const std::string& path) {
  std::string base = fs::BaseName(path);
  auto dot = base.find('.');
  return Cp866Upper(dot == std::string::npos ? base : base.substr(0, dot));
}

}  // namespace

// --- WorkArea --------------------------------------------------------------

WorkArea::WorkArea(WorkAreas& owner, int number) : owner_(owner), number_(number) {}
WorkArea::~WorkArea() { Close(); }

const std::string& WorkArea::alias() const { return table_ ? table_->alias : kEmpty; }
const std::string& WorkArea::path() const { return table_ ? table_->dbf().path() : kEmpty; }
// A warning belongs to a table that did open, so it is kept apart from the Status that Use
// returns.
const Status& WorkArea::open_warning() const {
  return table_ ? table_->dbf().warning() : kOkStatus;
}
bool WorkArea::shared() const { return table_ && table_->dbf().shared(); }
bool WorkArea::read_only() const { return table_ && table_->dbf().read_only(); }

// The table in the area is closed before the new name is even looked up, so a failed Use leaves
// the area empty and does not bring the old table back. The net error flag is cleared at the
// start, and so describes this attempt alone.
Status WorkArea::Use(const std::string& name, const OpenOptions& opts) {
  Close();
  owner_.set_net_err(false);
  std::string want = WithExtension(name, ".dbf");
  auto path = owner_.Resolve(want);
  if (!path) {
    Status s = Status::Error(gen::kOpen, std::string(table_msg::kNotFound), want, "open", 2);
    s.info().can_retry = true;
    s.info().can_default = true;
    return s;
  }
  // Opening for reading only must not delete anything on disk, so the cleanup is left to an open
  // that may write.
  if (!opts.read_only) {
    // What an atomic write of a crashed run left beside the table.
    fs::RemoveLeftovers(*path);
    fs::RemoveLeftovers(MemoPathFor(*path));
  }
  // The Table is opened through a local pointer and moved into table_ only after success. An early
  // return destroys it, and the area stays without a table.
  auto t = std::make_unique<Table>(owner_, *this);
  Status s = t->Open(*path, opts);
  if (!s.ok()) {
    // A sharing violation alone raises the flag, which lets the program tell a busy file from one
    // that is missing or damaged.
    if (s.info().os_code == kOsSharingViolation) owner_.set_net_err(true);
    return s;
  }
  t->alias = opts.alias.empty() ? UpperAlias(*path) : Cp866Upper(opts.alias);
  table_ = std::move(t);
  // The counter is shared by all areas and raised before use, so each successful open gets a new
  // number from 1 up. Close sets serial_ to 0, which therefore means no table. Reopening the same
  // file in the same area still changes the number.
  static uint64_t last_serial = 0;
  serial_ = ++last_serial;
  // This has to follow the move into table_, because open_warning() reads through it. The hook is
  // optional, and a warning does not make Use fail.
  if (!open_warning().ok() && owner_.hooks().report_open_warning)
    owner_.hooks().report_open_warning(open_warning().info());
  return Status::Ok();
}

// Calling this again does nothing more, since the first call leaves table_ null; Use and the
// destructor both rely on that.
void WorkArea::Close() {
  if (table_) table_->Close();
  table_.reset();
  serial_ = 0;
}

int WorkArea::FieldCount() const {
  return table_ ? static_cast<int>(table_->dbf().fields().size()) : 0;
}
// Needs an open table and an index from 0 to FieldCount() - 1; neither is tested here.
const FieldDesc& WorkArea::Field(int i) const {
  return table_->dbf().fields()[static_cast<std::size_t>(i)];
}
const std::vector<FieldDesc>& WorkArea::Fields() const {
  static const std::vector<FieldDesc> none;
  return table_ ? table_->dbf().fields() : none;
}

// Outer spaces are dropped and the name is put in upper case before an exact comparison, so " name
// " finds NAME. This works because Create stores names in upper case. The result counts from 0,
// and -1 means no such field or no table.
int WorkArea::FieldIndex(std::string_view name) const {
  if (!table_) return -1;
  std::size_t b = 0, e = name.size();
  while (b < e && name[b] == ' ') ++b;
  while (e > b && name[e - 1] == ' ') --e;
  std::string up = Cp866Upper(name.substr(b, e - b));
  const auto& f = table_->dbf().fields();
  for (std::size_t i = 0; i < f.size(); ++i)
    if (f[i].name == up) return static_cast<int>(i);
  return -1;
}

Status WorkArea::GoTop() { return table_ ? table_->GoTop() : NotUsed("gotop"); }
Status WorkArea::GoBottom() { return table_ ? table_->GoBottom() : NotUsed("gobottom"); }
Status WorkArea::Goto(uint32_t recno) { return table_ ? table_->Goto(recno) : NotUsed("goto"); }
Status WorkArea::Skip(int64_t n) { return table_ ? table_->Skip(n) : NotUsed("skip"); }
// Without a table Eof and Bof are both true and RecNo is 0, so a loop that runs until end of file
// finishes at once.
bool WorkArea::Eof() const { return table_ ? table_->eof() : true; }
bool WorkArea::Bof() const { return table_ ? table_->bof() : true; }
bool WorkArea::Found() const { return table_ ? table_->found() : false; }
uint32_t WorkArea::RecNo() const { return table_ ? table_->recno() : 0; }
uint32_t WorkArea::RecCount() const { return table_ ? table_->dbf().count() : 0; }

Value WorkArea::Get(int i) const { return table_ ? table_->Get(i) : Value(); }
double WorkArea::GetNum(int i) const { return table_ ? table_->GetNum(i) : 0; }
std::string_view WorkArea::GetRaw(int i) const {
  return table_ ? table_->GetRaw(i) : std::string_view();
}
// Null without a table and at end of file, where there is no current record, so the caller must
// test the pointer before adding a field offset.
const char* WorkArea::RecordBytes() const {
  return table_ && !table_->eof() ? table_->record() : nullptr;
}
// Unlike its neighbours this has no answer for an empty area: call it only while a table is open.
uint32_t WorkArea::FieldOffset(int i) const { return table_->field_offset(i); }
const Status& WorkArea::last_status() const { return table_ ? table_->last_status : kOkStatus; }
Status WorkArea::Put(int i, const Value& v) {
  if (!table_) return NotUsed("put");
  // The index is checked here, before it reaches the table, so a bad one comes back as an error
  // that names the file.
  if (i < 0 || i >= FieldCount()) return Status::Error(gen::kNoVar, std::string(table_msg::kNoField), path(), "put");
  return table_->Put(i, v);
}
// The first byte of a dBASE record is its deletion mark, '*' when deleted. At end of file the
// answer is false, whatever the buffer holds.
bool WorkArea::Deleted() const { return table_ && !table_->eof() && table_->record()[0] == '*'; }
Status WorkArea::Delete() { return table_ ? table_->SetDeleted(true) : NotUsed("delete"); }
Status WorkArea::Recall() { return table_ ? table_->SetDeleted(false) : NotUsed("recall"); }
Status WorkArea::AppendBlank() { return table_ ? table_->AppendBlank() : NotUsed("append"); }
Status WorkArea::PutRaw(int i, std::string_view bytes) {
  if (!table_) return NotUsed("put");
  if (i < 0 || i >= FieldCount()) return Status::Error(gen::kNoVar, std::string(table_msg::kNoField), path(), "put");
  return table_->PutRaw(i, bytes);
}
// *done is zeroed first, so the caller can read it after an early return. An empty batch succeeds
// even without a table, because there is nothing to write.
Status WorkArea::PutRawFields(const RawField* fields, std::size_t n, std::size_t* done) {
  *done = 0;
  if (!table_) return n == 0 ? Status::Ok() : NotUsed("put");
  return table_->PutRawFields(fields, n, done);
}
Status WorkArea::BeginAppendRun() {
  return table_ ? table_->BeginAppendRun() : NotUsed("append");
}

Status WorkArea::Seek(const Value& key) { return table_ ? table_->Seek(key) : NotUsed("seek"); }
Status WorkArea::Locate(CondFn cond, RecordVisitor* pass) {
  return table_ ? table_->Locate(std::move(cond), pass) : NotUsed("locate");
}
Status WorkArea::Continue() { return table_ ? table_->Continue() : NotUsed("continue"); }
// Tells whether ScanForward may replace a loop of Skip calls. That pass walks by record number and
// may read into the record buffer, so it needs order 0, no unsaved changes and no append run in
// progress. A filter is not considered here, and ScanForward does not apply one, so the caller has
// to deal with it.
bool WorkArea::ScanReady() const {
  return table_ && !table_->eof() && table_->order() == 0 && !table_->dirty() &&
         !table_->in_append_run();
}
Status WorkArea::ScanForward(RecordVisitor& visitor, bool* stopped) {
  *stopped = false;
  return table_ ? table_->ScanForward(visitor, stopped) : NotUsed("skip");
}
// The condition is moved in first and then tested: an empty one also clears the text, so
// FilterText never describes a filter that is not set.
void WorkArea::SetFilter(CondFn cond, std::string text) {
  if (!table_) return;
  table_->filter = std::move(cond);
  table_->filter_text = table_->filter ? std::move(text) : std::string();
}
void WorkArea::ClearFilter() {
  if (!table_) return;
  table_->filter = nullptr;
  table_->filter_text.clear();
}
const std::string& WorkArea::FilterText() const { return table_ ? table_->filter_text : kEmpty; }
bool WorkArea::HasFilter() const { return table_ && table_->filter; }
const CondFn& WorkArea::Filter() const {
  static const CondFn kNone;
  return table_ ? table_->filter : kNone;
}

Status WorkArea::CreateIndex(const std::string& file, const std::string& key_text, KeyFn key) {
  if (!table_) return NotUsed("index");
  return table_->CreateIndex(owner_.PathForNew(WithExtension(file, ".ntx")), key_text,
                             std::move(key));
}

// Opens an index, or builds it again when it cannot be used as it is. A probe first reads the
// file's own description, and the table opens the index only after those checks. An empty
// rebuild_key means the caller knows no key: then a missing or foreign file is an error, while an
// index left in use or out of step is rebuilt from the key text it holds.
Status WorkArea::OpenIndex(const std::string& file, const std::string& rebuild_key) {
  if (!table_) return NotUsed("index");
  const auto& compile = owner_.hooks().compile_key;
  std::string want = WithExtension(file, ".ntx");
  // Both callers pass an empty KeyFn, so an absent hook and a key that does not compile end in the
  // same error.
  auto compiled = [&](const std::string& text, KeyFn* out) {
    if (compile) *out = compile(text, number_);
    if (*out) return Status::Ok();
    return Status::Error(gen::kOpen, std::string(table_msg::kKeyNotEvaluated) + text, want, "index");
  };
  auto bytes_of = [&](const std::string& text) {
    const auto& hook = owner_.hooks().field_bytes_key;
    return hook ? hook(text, number_) : FieldBytesKey{};
  };
  // The key is compiled before the file is touched, so a bad key leaves the old index in place. k
  // goes to CreateIndex without a move because OpenIndex needs it again. The closing notice is
  // sent after a failure too.
  auto rebuild = [&](const std::string& path, const std::string& key_text) {
    KeyFn k;
    Status s = compiled(key_text, &k);
    const auto& notice = owner_.hooks().index_rebuild;
    if (s.ok() && notice) notice(path, false);
    if (s.ok()) s = table_->CreateIndex(path, key_text, k);
    if (notice) notice(path, true);
    if (s.ok()) s = table_->OpenIndex(path, k, bytes_of(key_text));
    return s;
  };
  // Pending changes to the current record go out first, so the table is up to date before an index
  // is compared with it or built from it. The variable fs does not hide the namespace: a name
  // before :: is looked up only among namespaces and types.
  Status fs = table_->FlushRecord();
  if (!fs.ok()) return fs;
  auto path = owner_.Resolve(want);
  if (!path) {
    // A missing index with a known key is simply built, in the working directory if the name has
    // no directory, not in a directory of the search path.
    if (!rebuild_key.empty()) return rebuild(owner_.PathForNew(want), rebuild_key);
    Status s = Status::Error(gen::kOpen, std::string(table_msg::kNotFound), want, "index", 2);
    s.info().can_retry = true;
    s.info().can_default = true;
    return s;
  }
  if (!table_->dbf().read_only()) fs::RemoveLeftovers(*path);
  std::string key_text;
  {
    // The probe lives only inside this block, so the key text is copied out to key_text for the
    // open that follows.
    NtxIndex probe;
    bool left_in_use = false;
    Status s = probe.Open(*path, true, &left_in_use);
    if (left_in_use) {
      // Routine after a crash: the pages are not trusted, the key text is.
      return rebuild(*path, rebuild_key.empty() ? probe.info().key_text : rebuild_key);
    }
    if (!s.ok()) {
      // Another program's file, or a damaged one: never read, rebuilt when we can.
      if (s.info().gen_code == gen::kCorruption && !rebuild_key.empty())
        return rebuild(*path, rebuild_key);
      // Errors other than corruption end here even when the key is known, so a file that merely
      // could not be opened is not replaced.
      return s;
    }
    key_text = probe.info().key_text;
    // An index of another key (another table's, or an old configuration's)
    // would answer seeks in the wrong terms.
    if (!rebuild_key.empty() && key_text != rebuild_key) return rebuild(*path, rebuild_key);
    // One made from another state of the table (written by another tool, or
    // a crash between the table and its indexes) points at the wrong
    // records. A writer of another station that holds it keeps it right.
    std::string why;
    if (!probe.HeldElsewhere() && !table_->IndexAgrees(probe, &why))
      return rebuild(*path, key_text);
  }
  // Reached only when the file passed every check above, so the key compiled here is the one the
  // index was built with.
  KeyFn k;
  Status s = compiled(key_text, &k);
  if (!s.ok()) return s;
  return table_->OpenIndex(*path, std::move(k), bytes_of(key_text));
}

void WorkArea::CloseIndexes() {
  if (table_) table_->CloseIndexes();
}
Status WorkArea::SetOrder(int n) { return table_ ? table_->SetOrder(n) : NotUsed("order"); }
int WorkArea::Order() const { return table_ ? table_->order() : 0; }
int WorkArea::IndexCount() const { return table_ ? table_->index_count() : 0; }
// Index numbers start at 1; 0 or a number past IndexCount() gives an empty string, not an error.
std::string WorkArea::IndexKey(int n) const {
  if (!table_ || n < 1 || n > table_->index_count()) return {};
  return table_->index(n).info().key_text;
}
std::string WorkArea::IndexFile(int n) const {
  if (!table_ || n < 1 || n > table_->index_count()) return {};
  return table_->index(n).path();
}

Status WorkArea::Pack() { return table_ ? table_->Pack() : NotUsed("pack"); }
Status WorkArea::Zap() { return table_ ? table_->Zap() : NotUsed("zap"); }
Status WorkArea::Total(const std::string& dest, const std::vector<std::string>& sum_fields,
                       CondFn cond) {
  if (!table_) return NotUsed("total");
  // PathForNew returns the spelling of a file that already exists, which is what makes the string
  // comparison with the other areas' paths meaningful. This area is left out of the loop; its own
  // table as the target is a matter for Table::Total.
  std::string path = owner_.PathForNew(WithExtension(dest, ".dbf"));
  for (int n = 1; n <= WorkAreas::kCount; ++n)
    if (n != number_ && owner_.area(n).used() && owner_.area(n).path() == path)
      return Status::Error(gen::kCreate, std::string(table_msg::kCreateOpen), path, "total");
  return table_->Total(path, sum_fields, std::move(cond));
}

bool WorkArea::RLock() { return table_ && table_->RLock(); }
bool WorkArea::FLock() { return table_ && table_->FLock(); }
void WorkArea::Unlock() {
  if (table_) table_->Unlock();
}
// An empty area counts as success here, not as NotUsed, because CommitAll calls this on every
// area, used or not.
Status WorkArea::Commit() { return table_ ? table_->Commit() : Status::Ok(); }

// --- WorkAreas -------------------------------------------------------------

WorkAreas::WorkAreas() : working_dir_(fs::CurrentDir()) {
  // Area numbers run one ahead of the array: areas_[0] is area 1.
  for (int i = 0; i < kCount; ++i) areas_[i] = std::make_unique<WorkArea>(*this, i + 1);
}

// Tables hold a reference to this object, so they are closed while all its members still exist.
WorkAreas::~WorkAreas() { CloseAll(); }


WorkArea* WorkAreas::Find(std::string_view alias) {
  std::string up = Cp866Upper(alias);
  // A single letter names an area by position and wins over any alias: "b" gives area 2 even if it
  // is empty, or if another area's table has the alias B. Letters past the last area fall through
  // to the alias search.
  if (up.size() == 1 && up[0] >= 'A' && up[0] < 'A' + kCount) return &area(up[0] - 'A' + 1);
  for (auto& a : areas_)
    if (a->used() && a->alias() == up) return a.get();
  return nullptr;
}

void WorkAreas::CloseAll() {
  for (auto& a : areas_)
    if (a) a->Close();
}

// A failure does not stop the loop, so the remaining areas are still committed; the first error is
// the one returned.
Status WorkAreas::CommitAll() {
  Status first;
  for (auto& a : areas_) {
    Status s = a->Commit();
    if (first.ok() && !s.ok()) first = s;
  }
  return first;
}

void WorkAreas::set_working_dir(std::string dir) { working_dir_ = std::move(dir); }
void WorkAreas::set_search_path(std::vector<std::string> dirs) { search_path_ = std::move(dirs); }

// A name with a directory is looked up in that one place, from the working directory unless it
// starts with '/'. A bare name is tried in the working directory and then along the search path in
// order, and the first match wins. An empty name finds nothing.
std::optional<std::string> WorkAreas::Resolve(const std::string& name) const {
  if (name.empty()) return std::nullopt;
  if (fs::HasDirectory(name))
    return fs::ResolveCaseInsensitive(name[0] == '/' ? name : fs::JoinPath(working_dir_, name));
  if (auto p = fs::ResolveCaseInsensitive(fs::JoinPath(working_dir_, name))) return p;
  for (const auto& dir : search_path_)
    if (auto p = fs::ResolveCaseInsensitive(fs::JoinPath(dir, name))) return p;
  return std::nullopt;
}

// The search path is not consulted, so a new file never lands in, or replaces one from, a search
// directory just because the name matches there.
std::string WorkAreas::PathForNew(const std::string& name) const {
  std::string full =
      (fs::HasDirectory(name) && name[0] == '/') ? name : fs::JoinPath(working_dir_, name);
  // Replacing a file that exists under another spelling keeps one file.
  if (auto p = fs::ResolveCaseInsensitive(full)) return *p;
  return full;
}

// Field checks and the test for an open table come before any writing, so a refused request leaves
// an existing file as it was.
Status WorkAreas::Create(const std::string& file, const std::vector<FieldDesc>& fields) {
  std::string path = PathForNew(WithExtension(file, ".dbf"));
  std::vector<FieldDesc> f = fields;
  // Done on a copy and before validation, so the stored definition is already normal: upper-case
  // names, which FieldIndex depends on, and no decimals outside numeric fields.
  for (auto& d : f) {
    d.name = Cp866Upper(d.name);
    if (d.type != FieldType::kNumeric) d.decimals = 0;
  }
  Status s = ValidateFields(f, path);
  if (!s.ok()) return s;
  for (auto& a : areas_)
    if (a->used() && a->path() == path)
      return Status::Error(gen::kCreate, std::string(table_msg::kCreateOpen), path, "create");
  DbfHeader h;
  h.fields = std::move(f);
  h.Layout();
  // The version byte tells readers whether a memo file goes with the table, so it depends on the
  // fields and is set after them.
  h.version = h.has_memo() ? kDbfVersionMemo : kDbfVersion;
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // struct tm counts years from 1900 and months from 0, so a tm_year of 95 and a tm_mon of 0
  // become January 1995.
  h.year = tm.tm_year + 1900;
  h.month = tm.tm_mon + 1;
  h.day = tm.tm_mday;
  // An empty table is just the header and the end-of-file byte, with no records between.
  std::string bytes = SerializeDbfHeader(h);
  bytes.push_back(static_cast<char>(kDbfEof));
  fs::AtomicFile out;
  int rc = out.Create(path);
  // Each step runs only if the one before returned 0, so rc holds the first failure when the error
  // is built.
  if (rc == 0) rc = out.Write(bytes.data(), bytes.size());
  if (rc == 0) rc = out.Commit();
  if (rc)
    return Status::Error(gen::kCreate, std::string(table_msg::kCreate) + SystemErrorText(rc), path,
                         "create", DosErrorCode(rc));
  if (h.has_memo()) return MemoFile::CreateEmpty(MemoPathFor(path));
  return Status::Ok();
}

// Reads a table that describes another one: each record gives one field, in record order. *out is
// assigned only at the end, so it is unchanged after an error.
Status WorkAreas::ReadStructure(const std::string& structure_file, std::vector<FieldDesc>* out) {
  auto path = Resolve(structure_file);
  if (!path) {
    Status s = Status::Error(gen::kOpen, std::string(table_msg::kNotFound), structure_file, "open", 2);
    s.info().can_retry = true;
    s.info().can_default = true;
    return s;
  }
  DbfFile dbf;
  Status s = dbf.Open(*path, true, true);
  if (!s.ok()) return s;
  int col[4];
  const char* names[4] = {"FIELD_NAME", "FIELD_TYPE", "FIELD_LEN", "FIELD_DEC"};
  // Columns are found by name, so their order in the structure table does not matter and extra
  // columns are ignored. All four must be present, as the lambdas below use col without a test.
  for (int k = 0; k < 4; ++k) {
    col[k] = -1;
    for (std::size_t i = 0; i < dbf.fields().size(); ++i)
      if (dbf.fields()[i].name == names[k]) col[k] = static_cast<int>(i);
    if (col[k] < 0)
      return Status::Error(gen::kCorruption, std::string(table_msg::kNotStructure) + names[k],
                           *path, "create");
  }
  // One buffer serves all records. The views made by raw point into it and hold only until the
  // next Read, so what is kept in f has to be a copy.
  std::vector<char> rec(static_cast<std::size_t>(dbf.record_length()));
  std::vector<FieldDesc> result;
  const auto& h = dbf.header();
  auto raw = [&](int k) {
    std::size_t i = static_cast<std::size_t>(col[k]);
    return std::string_view(rec.data() + h.offsets[i], static_cast<std::size_t>(h.fields[i].width));
  };
  // Accepts structure tables whose length columns are not numeric: such a column is parsed as text
  // from its start.
  auto number = [&](int k) {
    std::string_view r = raw(k);
    if (h.fields[static_cast<std::size_t>(col[k])].type != FieldType::kNumeric) {
      int dec;
      return ParseNumberPrefix(r, &dec);
    }
    double v;
    ParseNumericField(r, &v);
    return v;
  };
  for (uint32_t r = 1; r <= dbf.count(); ++r) {
    s = dbf.Read(r, rec.data());
    if (!s.ok()) return s;
    FieldDesc f;
    std::string_view n = raw(0);
    while (!n.empty() && (n.back() == ' ' || n.back() == '\0')) n.remove_suffix(1);
    while (!n.empty() && n.front() == ' ') n.remove_prefix(1);
    f.name = Cp866Upper(n);
    std::string_view t = raw(1);
    char type = t.empty() ? ' ' : static_cast<char>(Cp866Upper(static_cast<unsigned char>(t[0])));
    // The letter is cast without a test, so an unknown type can leave this method; CreateFrom
    // relies on ValidateFields inside Create to judge it.
    f.type = static_cast<FieldType>(type);
    f.width = static_cast<int>(number(2));
    f.decimals = static_cast<int>(number(3));
    // With a length of 44 and decimals of 1 the width becomes 44 + 1 * 256 = 300. The decimals are
    // cleared only after they have been added.
    if (f.type == FieldType::kChar) {
      // Character fields wider than 255 keep the high byte in the decimals.
      f.width += f.decimals * 256;
      f.decimals = 0;
    }
    result.push_back(std::move(f));
  }
  *out = std::move(result);
  return Status::Ok();
}

// Nothing is created unless the whole structure could be read.
Status WorkAreas::CreateFrom(const std::string& file, const std::string& structure_file) {
  std::vector<FieldDesc> fields;
  Status s = ReadStructure(structure_file, &fields);
  if (!s.ok()) return s;
  return Create(file, fields);
}

// Makes an empty table with exactly the four columns ReadStructure looks for, so the names here
// and there must stay the same.
Status WorkAreas::CreateStructureTable(const std::string& file) {
  return Create(file, {{"FIELD_NAME", FieldType::kChar, 10, 0},
                       {"FIELD_TYPE", FieldType::kChar, 1, 0},
                       {"FIELD_LEN", FieldType::kNumeric, 3, 0},
                       {"FIELD_DEC", FieldType::kNumeric, 3, 0}});
}

}  // namespace velt
