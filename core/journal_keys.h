// The journal's key table: what a key pressed in the journal (or a command
// handed back by the menus through LAST_USER) does. JOURFUNC looks keys up
// here; every subsystem adds the keys of its own actions when it is linked
// in, so a key whose action is not built stays out of the table and does
// nothing.
//
// Usage, from a library's set-up function that main calls once with the
// context (after the functions are registered):
//   AddJournalKey(ctx, key::kEnter, [](Context& c) { INPVELT(c); });
//   AddJournalKey(ctx, key::kF7, [](Context& c, int column) { FINDVELT(c, column, ...); });
//
// An action runs inside JOURFUNC, so it sees the privates LAST_USER and
// RETR_USER and may set the public RETR (0 restart the browse, 1 continue,
// 2 re-read the rows). Adding a key again replaces its action.
//
// The table is tested in the journal's fixed order of keys (Space, Ins, Enter,
// Del, F3, F4, F5, F6, F7, F8, F9, F10, "-", "+"), then any other key (lowest
// code first), then Esc. The first line whose key equals LAST_USER or the
// last key read is taken, so a menu command always wins over the Esc that
// closed the menus.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "runtime/expr/context.h"

namespace velt {

// `column` is the browse's current column (1 = the mark column).
using JournalAction = std::function<void(Context& ctx, int column)>;

void AddJournalKey(Context& ctx, int key, JournalAction action);
void AddJournalKey(Context& ctx, int key, std::function<void(Context&)> action);
void RemoveJournalKey(Context& ctx, int key);
bool HasJournalKey(Context& ctx, int key);

// The action for a dispatch, or nullptr: the first line, in the table's order,
// whose key is `last_user` or `last_key`.
const JournalAction* FindJournalKey(Context& ctx, int last_user, int last_key);

// Held by the context (Context::State); use the functions above.
class JournalKeys {
 public:
  void Add(int key, JournalAction action) { actions_[key] = std::move(action); }
  void Remove(int key) { actions_.erase(key); }
  bool Has(int key) const { return actions_.count(key) != 0; }
  const JournalAction* Find(int last_user, int last_key) const;
  // The keys in the order they are tested.
  std::vector<int> Keys() const;

 private:
  std::map<int, JournalAction> actions_;
};

}  // namespace velt
