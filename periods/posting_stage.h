// The month's calculation writes its postings into copies of the postings
// table and its index, which replace the table and the index, each in one
// rename, once every write has succeeded. A kill or a full disk before that
// leaves the month's postings exactly as they were; a kill between the two
// renames leaves the new table beside the old index, which no longer agrees
// with it and is rebuilt at the next open. The copies are named as the
// temporaries of an interrupted write (".oborot.dbf.XXXXXX"), which the next
// start removes.
#pragma once

#include <string>
#include <vector>

#include "runtime/expr/context.h"

namespace velt {

class PostingStage {
 public:
  explicit PostingStage(Context& ctx) : ctx_(ctx) {}
  // Removes the copies unless Commit put them in place.
  ~PostingStage();
  PostingStage(const PostingStage&) = delete;
  PostingStage& operator=(const PostingStage&) = delete;

  // Copies the table `dbf` and its index `ntx` (names found as the engine
  // finds them; a missing index is built on the copy when it is opened).
  // False, with the reason, when the table is missing or cannot be copied:
  // nothing is staged then. Probe point "calc-staged" after the copies.
  bool Prepare(const std::string& dbf, const std::string& ntx, std::string* why);
  // The names of the table and the index replaced (after Prepare).
  std::vector<std::string> names() const;
  const std::string& dbf() const { return stage_dbf_; }
  const std::string& ntx() const { return stage_ntx_; }

  // The copies, closed by the caller, forced to disk and renamed over the
  // table and the index. False, with the reason, when they could not be: the
  // table and the index are then as before (or, after a failed second
  // rename, the new table with an index that the next open rebuilds).
  // Probe points "calc-written" before the renames, "calc-table" between.
  bool Commit(std::string* why);

 private:
  void Discard();
  Context& ctx_;
  std::string dbf_, ntx_;              // the table and the index replaced
  std::string stage_dbf_, stage_ntx_;  // their copies
  bool committed_ = false;
};

// Notes, while it lives, every fault the user gave up on (the handler
// answered anything but "Повторить") of one of `files` (names; their copies
// and temporaries count as they): a posting that did not reach the copy
// means the copy is not the month's postings. The handler in place still
// shows and answers each fault; faults of other files (a dictionary) are
// not noted.
class FileFaultWatch {
 public:
  FileFaultWatch(Context& ctx, std::vector<std::string> files);
  ~FileFaultWatch();
  FileFaultWatch(const FileFaultWatch&) = delete;
  FileFaultWatch& operator=(const FileFaultWatch&) = delete;
  bool any() const { return !first_.empty(); }
  // The name of the file of the first fault given up.
  const std::string& first() const { return first_; }

 private:
  Context& ctx_;
  ErrorHandlerFn handler_;
  std::vector<std::string> files_;
  std::string first_;
};

}  // namespace velt
