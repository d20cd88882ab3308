// The dictionary a look-up works on: either a table already open in a work
// area named by its letter ("B->..."), used as it stands and put back on its
// record afterwards, or a file opened for the look-up in work area 8, shared,
// with its index, and closed again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/expr/context.h"
#include "ui/common/area_roles.h"

namespace velt {

// Work area of a name of the form letter, "->", rest (A = 1 ... J = 10, upper
// case only); 0 for any other name, which is a file name.
int DictionaryAreaOf(std::string_view namedict);

// True when the look-up can find the dictionary: the letter's area holds a
// table, or the file is found through the working directory and search path.
bool DictionaryExists(Context& ctx, std::string_view namedict);

// Opens or selects the dictionary for the scope's life. The dictionary's area
// is the current one while the scope lives; on destruction the dictionary is
// closed (opened here) or its record pointer put back (letter form), and the
// area current before is selected again.
class DictionaryScope {
 public:
  // A file that cannot be opened goes to the error handler; ok() is then
  // false and the scope does nothing more. An index that cannot be opened
  // also goes to the handler; the dictionary is then used in record order.
  DictionaryScope(Context& ctx, std::string_view namedict, std::string_view nameindx);
  ~DictionaryScope();
  DictionaryScope(const DictionaryScope&) = delete;
  DictionaryScope& operator=(const DictionaryScope&) = delete;

  bool ok() const { return ok_; }
  bool opened_here() const { return opened_; }
  bool indexed() const { return indexed_; }
  WorkArea& area() { return ctx_.areas().area(area_); }

 private:
  Context& ctx_;
  int saved_area_;
  int area_ = area::kTransient;
  bool ok_ = false;
  bool opened_ = false;
  bool indexed_ = false;
  uint32_t saved_recno_ = 0;
};

// The record count as other stations see it: a shared table re-reads it from
// the file (its pointer is left where it was).
uint32_t LiveRecCount(WorkArea& area);

}  // namespace velt
