// The table engine seen from above: ten work areas, each holding at most one open
// dBASE III table with its .ntx indexes, record pointer, filter and locks.
//
// Contract for every caller (evaluator, widgets, application):
//  - Operations act on one WorkArea; WorkAreas::current() is the selected one.
//  - Every operation that can fail returns Status (or sets one readable by
//    last_status()); the engine never throws and never exits. The run-time layer
//    above turns a failed Status into a call of the error handler.
//  - Key and filter conditions are callables plus their text; the engine does
//    not know the expression language. Index files store their key text; to
//    reopen one the engine asks ExpressionHooks::compile_key for a callable.
//  - Deleted records stay visible; navigation honours the controlling order
//    and the filter. Past the last record the area is at EOF on a blank record
//    (record number RecCount()+1) whose fields read as empty values.
//
// The byte layout of the files is written down in docs/formats/.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/table/field_bytes_key.h"
#include "runtime/value/error_info.h"
#include "runtime/value/value.h"

namespace velt {

enum class FieldType : char {
  kChar = 'C',
  kNumeric = 'N',
  kDate = 'D',
  kLogical = 'L',
  kMemo = 'M'
};

struct FieldDesc {
  std::string name;  // upper case, at most 10 characters
  FieldType type = FieldType::kChar;
  int width = 1;     // D is 8, L is 1, M is 10
  int decimals = 0;  // N only
};

// Evaluated with the owning area as the current one; returns the key value
// (character, numeric or date) or the condition of the current record.
using KeyFn = std::function<Value()>;
using CondFn = std::function<bool()>;

struct ExpressionHooks {
  // Compiles an index key text for the table in area `area` (1..10). Returns an
  // empty function when the text does not compile; the index open then fails.
  std::function<KeyFn(const std::string& text, int area)> compile_key = {};
  // The same key as the bytes of the area's numeric fields, when the text
  // is str(N1)+str(N2)+... over them (see field_bytes_key.h); an empty
  // field list otherwise. The table then builds the key from the record.
  std::function<FieldBytesKey(const std::string& text, int area)> field_bytes_key = {};
  // Told of a write that failed while a table was being closed (Close has no
  // result to carry it), so that the loss is never silent. Must not throw.
  std::function<void(const ErrorInfo& error)> report_close_error = {};
  // Told of an open that succeeded with a warning (open_warning()), so that a
  // table cut short or with a wrong record count is never opened silently.
  // May throw to end the program; the table is open by then.
  std::function<void(const ErrorInfo& warning)> report_open_warning = {};
  // Told of the first damaged value a read meets in an open table (a
  // non-numeric text in an N field, a bad memo block number), once per open;
  // the read itself gives 0 or "" as last_status() says. May throw to end the
  // program.
  std::function<void(const ErrorInfo& damage)> report_damage = {};
  // Told before (done false) and after (done true) an index is rebuilt by
  // an open that found it unusable (left in use by a crash, made for
  // another key, or not made from the table as it is), so that the wait is
  // shown. Must not throw.
  std::function<void(const std::string& index_path, bool done)> index_rebuild = {};
};

struct OpenOptions {
  bool shared = false;  // default is exclusive
  bool read_only = false;
  std::string alias = {};  // empty: the file's base name, upper case
};

class Table;  // one open .dbf (and its .dbt); internal to the engine
class WorkAreas;

class WorkArea {
 public:
  WorkArea(WorkAreas& owner, int number);
  ~WorkArea();
  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;

  int number() const { return number_; }  // 1..10
  char letter() const { return static_cast<char>('A' + number_ - 1); }
  bool used() const { return serial_ != 0; }  // a table is open here
  // Differs for every table opened in any area during the run, 0 when none:
  // what was learnt about an open table (a field's index, say) holds while
  // the serial stays the same.
  uint64_t serial() const { return serial_; }
  const std::string& alias() const;  // "" when not used
  const std::string& path() const;   // resolved path of the open table

  // --- Open / close -------------------------------------------------------
  // Opens `name` (bare name: working directory, then the search path; found
  // case-insensitively). Closes what was open first. A sharing violation sets
  // the owner's net_err flag and returns gen::kOpen with os_code 32 and
  // can_default set; a missing file gen::kOpen with can_retry set.
  Status Use(const std::string& name, const OpenOptions& opts = {});
  void Close();  // flushes, releases locks, closes indexes; never fails visibly
  // After a successful Use: ok, or a warning (severity 1, gen::kCorruption)
  // when the header's record count disagreed with the file length; the table
  // is then open with the records really in the file.
  const Status& open_warning() const;
  bool shared() const;  // opened shared (false when not used)
  bool read_only() const;

  // --- Structure ----------------------------------------------------------
  int FieldCount() const;
  const FieldDesc& Field(int i) const;          // REQUIRES: 0 <= i < FieldCount()
  int FieldIndex(std::string_view name) const;  // case-insensitive; -1 if absent
  const std::vector<FieldDesc>& Fields() const;

  // --- Navigation ---------------------------------------------------------
  Status GoTop();
  Status GoBottom();
  Status Goto(uint32_t recno);  // out of range: EOF on the blank record
  Status Skip(int64_t n = 1);
  bool Eof() const;
  bool Bof() const;
  bool Found() const;
  uint32_t RecNo() const;
  uint32_t RecCount() const;  // physical records, deleted ones included

  // --- Record -------------------------------------------------------------
  // Field value of the current record (empty value at EOF). Numeric values
  // carry the field's width and decimals; memo fields read their text.
  Value Get(int i) const;
  // Fast paths for hot loops: numeric value of an N field (0 for stars or
  // blanks) and the raw bytes of any field in the record buffer.
  double GetNum(int i) const;
  std::string_view GetRaw(int i) const;
  // The bytes of the current record (the deleted mark, then the fields at
  // FieldOffset), valid until the record pointer moves or the record
  // changes; nullptr at EOF and when no table is open. For conditions
  // compiled against the table's layout.
  const char* RecordBytes() const;
  uint32_t FieldOffset(int i) const;  // REQUIRES: 0 <= i < FieldCount()
  // The fault met by the last Get/GetNum that failed (a non-numeric text in
  // an N field reads as 0, a damaged memo as ""), ok when the last Get was
  // clean. Get never fails visibly so that browsing a damaged table goes on.
  const Status& last_status() const;
  // Assigns a field; type must match (gen::kDataType), a number that does not
  // fit is gen::kDataWidth and writes nothing. Indexes follow the change.
  // At EOF (the blank record) nothing is stored and the result is ok. In a
  // shared table the record (or the file) must be locked: gen::kUnlocked.
  // Put, Delete and Recall change the record buffer (Get reads it at once);
  // the record is written in one piece, with its index entries, when it is
  // left (Goto, Skip, GoTop, GoBottom, Seek, Locate, Continue, AppendBlank),
  // on SetOrder, index open/close/create, Pack, Zap, Total, Commit, Unlock
  // and Close. A failure of that write (or of its keys) is the Status of the
  // operation that left the record, which then stays where it was; Close
  // drops it. Other stations see a change once it is written.
  Status Put(int i, const Value& v);
  // The field's bytes as stored (exactly its width, not a memo field), for
  // a value the caller has already formatted as the field holds it.
  Status PutRaw(int i, std::string_view bytes);
  // PutRaw of several fields in turn, checked and stored as PutRaw does
  // each: stops at the first refusal and returns it, with *done the count
  // of fields stored before it.
  struct RawField {
    int field;
    std::string_view bytes;
  };
  Status PutRawFields(const RawField* fields, std::size_t n, std::size_t* done);
  bool Deleted() const;
  Status Delete();
  Status Recall();
  // New blank record becomes current (counted in RecCount at once). In an
  // exclusive table it reaches the file, complete, with the next batch of new
  // records (see docs/formats/dbf.md); write errors of a batch are the
  // Status of the move, Commit or Pack that writes it.
  Status AppendBlank();
  // Starts a run of appends whose index entries are merged into the indexes
  // in one sorted pass when the run ends: at the first operation other than
  // AppendBlank, Put, Delete and Recall. Exclusive tables only; see Table.
  Status BeginAppendRun();

  // --- Scans -------------------------------------------------------------
  // A forward pass over the records after the current one, in record order,
  // for the commands that total or search: Visit gets each record's bytes
  // (deleted mark first) and returns true to stop there. The filter is not
  // applied; the visitor decides it. Stopped (*stopped true): the area is on
  // that record, as a Skip to it would leave it. Run to the end: at EOF as
  // the last Skip leaves it. A read error leaves the area on the last record
  // visited. REQUIRES: ScanReady().
  //
  // A visitor that also decides records on other threads (blocks() not
  // null) lets a long pass over an exclusive table split the records into
  // blocks: Decide runs for blocks on helper threads, several at once, each
  // in its own slot, and Take runs on the scanning thread for the blocks in
  // record order, so the pass ends as if Visit had seen every record in
  // turn. Decide reads only the record bytes and the visitor's settings,
  // and stops at the first record Visit would stop at.
  class BlockVisitor {
   public:
    // Before a pass: `slots` places for results.
    virtual void PrepareSlots(unsigned slots) = 0;
    // Records first, first + stride, ... (n of them) into `slot`; the index
    // of the record it stops at, n when none.
    virtual uint32_t Decide(unsigned slot, const char* first, uint32_t n, uint32_t stride) = 0;
    // The results in `slot` join the visitor's, as if Visit had seen them.
    virtual void Take(unsigned slot) = 0;

   protected:
    ~BlockVisitor() = default;
  };
  class RecordVisitor {
   public:
    virtual bool Visit(const char* record) = 0;
    virtual BlockVisitor* blocks() { return nullptr; }

   protected:
    ~RecordVisitor() = default;
  };
  // Not at EOF, no controlling order, the current record not changed.
  bool ScanReady() const;
  Status ScanForward(RecordVisitor& visitor, bool* stopped);

  // --- Seek / locate / filter ---------------------------------------------
  // Exact seek in the controlling order; a character key matches an index key
  // that begins with it. Miss: EOF, Found() false.
  Status Seek(const Value& key);
  // From the top; sets Found(). With `pass`, the records after one that
  // does not match are read by ScanForward(*pass) while ScanReady(); where
  // the visitor stops, the filter and `cond` decide that record as usual.
  Status Locate(CondFn cond, RecordVisitor* pass = nullptr);
  Status Continue();  // next record after the current one meeting the last Locate
  void SetFilter(CondFn cond, std::string text);
  void ClearFilter();
  const std::string& FilterText() const;  // "" when none
  bool HasFilter() const;
  const CondFn& Filter() const;  // empty when none

  // --- Indexes ------------------------------------------------------------
  // Builds `file` from the key over all records (filter ignored, deleted
  // included) and leaves it closed; replaces an existing file atomically.
  Status CreateIndex(const std::string& file, const std::string& key_text, KeyFn key);
  // Opens an index file after the ones already open; the first opened becomes
  // order 1. The key callable comes from ExpressionHooks::compile_key on the
  // stored key text. A file without our signature or version (another
  // program's, or damaged) is never read: when `rebuild_key` is given it is
  // rebuilt with that key and opened, otherwise gen::kCorruption.
  // When no order is set yet, opening the first index makes it order 1.
  Status OpenIndex(const std::string& file, const std::string& rebuild_key = {});
  void CloseIndexes();
  Status SetOrder(int n);  // 0 = record order; out of range: record order
  int Order() const;
  int IndexCount() const;
  std::string IndexKey(int n) const;  // key text of order n (1-based); "" if none
  std::string IndexFile(int n) const;

  // --- Maintenance (need exclusive use) -----------------------------------
  Status Pack();  // removes deleted records, rebuilds open indexes
  Status Zap();   // removes all records
  // Writes `dest` with this table's structure: one record per run of equal
  // keys of the controlling order (records meeting `cond`, when given), the
  // fields named in `sum_fields` summed over the run, the rest taken from the
  // run's first record.
  // Without a controlling order: gen::kNoOrder. Numbers that no longer fit
  // their field: gen::kDataWidth, nothing written.
  Status Total(const std::string& dest, const std::vector<std::string>& sum_fields,
               CondFn cond = {});

  // --- Locks --------------------------------------------------------------
  // In a shared table RLock releases the locks held before (one record lock
  // at a time) and the new record of AppendBlank comes locked. In an
  // exclusive table every lock succeeds.
  bool RLock();  // current record; false at once when another holder has it
  bool FLock();  // whole file
  void Unlock();
  Status Commit();

 private:
  WorkAreas& owner_;
  int number_;
  uint64_t serial_ = 0;
  std::unique_ptr<Table> table_;
  friend class WorkAreas;
};

class WorkAreas {
 public:
  WorkAreas();
  ~WorkAreas();  // closes every area
  WorkAreas(const WorkAreas&) = delete;
  WorkAreas& operator=(const WorkAreas&) = delete;

  static constexpr int kCount = 10;

  WorkArea& area(int n) { return *areas_[n - 1]; }  // REQUIRES: 1 <= n <= 10
  WorkArea& current() { return area(current_); }
  int current_number() const { return current_; }
  void Select(int n) { current_ = n; }  // REQUIRES: 1 <= n <= 10
  // Area by alias letter (A..J) or by the alias of an open table; nullptr if none.
  WorkArea* Find(std::string_view alias);
  void CloseAll();
  Status CommitAll();

  // Network-error flag: set by a failed shared/exclusive open or append lock.
  bool net_err() const { return net_err_; }
  void set_net_err(bool v) { net_err_ = v; }

  // Working directory (absolute) and the search path tried after it. The
  // working directory starts as the process's current one; a session over
  // another directory names it here before anything is opened (GETDIR and
  // CUR_PATH then follow it; the process's directory is left alone).
  void set_working_dir(std::string dir);
  const std::string& working_dir() const { return working_dir_; }
  void set_search_path(std::vector<std::string> dirs);
  const std::vector<std::string>& search_path() const { return search_path_; }
  // Finds an existing file: a path with "/" as given (case-insensitive on the
  // last component), a bare name in the working directory then the search path.
  std::optional<std::string> Resolve(const std::string& name) const;
  // Where a new file of that name is created: bare names in the working directory.
  std::string PathForNew(const std::string& name) const;

  void set_hooks(ExpressionHooks hooks) { hooks_ = std::move(hooks); }
  const ExpressionHooks& hooks() const { return hooks_; }

  // --- Creating tables ----------------------------------------------------
  // Writes an empty table (and its .dbt when a memo field is present).
  Status Create(const std::string& file, const std::vector<FieldDesc>& fields);
  // Reads a structure table (FIELD_NAME, FIELD_TYPE, FIELD_LEN, FIELD_DEC).
  Status ReadStructure(const std::string& structure_file, std::vector<FieldDesc>* out);
  Status CreateFrom(const std::string& file, const std::string& structure_file);
  // The structure-table layout itself, empty.
  Status CreateStructureTable(const std::string& file);

 private:
  std::unique_ptr<WorkArea> areas_[kCount];
  int current_ = 1;
  bool net_err_ = false;
  std::string working_dir_;
  std::vector<std::string> search_path_;
  ExpressionHooks hooks_;
};

}  // namespace velt
