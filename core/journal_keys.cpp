#include "core/journal_keys.h"

#include <algorithm>
#include <iterator>

#include "runtime/console/key_codes.h"

namespace velt {
namespace {

// The order in which the journal tests its keys. Keys outside this list come
// after it but before Esc, which stays last: a command handed back by a menu
// must win over the Esc that closed the menus.
constexpr int kKeyOrder[] = {key::kSpace, key::kIns, key::kEnter, key::kDel, key::kF3,
                             key::kF4,    key::kF5,  key::kF6,    key::kF7,  key::kF8,
                             key::kF9,    key::kF10, '-',         '+'};
constexpr int kOthers = static_cast<int>(std::size(kKeyOrder));

int Rank(int key) {
  if (key == key::kEsc) return kOthers + 1;
  const int* end = std::end(kKeyOrder);
  const int* it = std::find(std::begin(kKeyOrder), end, key);
  return it == end ? kOthers : static_cast<int>(it - kKeyOrder);
}

}  // namespace

std::vector<int> JournalKeys::Keys() const {
  std::vector<int> keys;
  for (const auto& [k, action] : actions_) keys.push_back(k);
  std::stable_sort(keys.begin(), keys.end(), [](int a, int b) { return Rank(a) < Rank(b); });
  return keys;
}

const JournalAction* JournalKeys::Find(int last_user, int last_key) const {
  for (int k : Keys())
    if (k == last_user || k == last_key) return &actions_.at(k);
  return nullptr;
}

void AddJournalKey(Context& ctx, int key, JournalAction action) {
  ctx.State<JournalKeys>().Add(key, std::move(action));
}

void AddJournalKey(Context& ctx, int key, std::function<void(Context&)> action) {
  ctx.State<JournalKeys>().Add(key, [action = std::move(action)](Context& c, int) { action(c); });
}

void RemoveJournalKey(Context& ctx, int key) { ctx.State<JournalKeys>().Remove(key); }

bool HasJournalKey(Context& ctx, int key) { return ctx.State<JournalKeys>().Has(key); }

const JournalAction* FindJournalKey(Context& ctx, int last_user, int last_key) {
  return ctx.State<JournalKeys>().Find(last_user, last_key);
}

}  // namespace velt
