// The keyboard half of the console: the type-ahead buffer, waits with
// time-out, hot keys, and mouse events turned into keys.
#include <chrono>

#include "runtime/console/console.h"
#include "runtime/console/key_codes.h"
#include "runtime/console/mouse_keys.h"

namespace velt {
namespace {

// The keyboard buffer of the machine holds 15 keys; mouse keys beyond that
// are dropped, as a full buffer drops them.
constexpr std::size_t kBufferKeys = 15;

}  // namespace

int Console::FetchInput(int timeout_ms) {
  std::optional<InputEvent> ev = backend_->Poll(timeout_ms);
  if (!ev) return kFetchTimeOut;
  switch (ev->kind) {
    case InputEvent::Kind::kKey:
      pending_.push_back(ev->key);
      return kFetchKey;
    case InputEvent::Kind::kMouse: {
      if (!mouse_on_) return kFetchOther;
      MouseRemainders rem{mouse_rem_x_, mouse_rem_y_};
      std::vector<int> keys = MouseEventKeys(ev->mouse, rem);
      mouse_rem_x_ = rem.x;
      mouse_rem_y_ = rem.y;
      for (int k : keys)
        if (pending_.size() < kBufferKeys) pending_.push_back(k);
      return keys.empty() ? kFetchOther : kFetchKey;
    }
    case InputEvent::Kind::kResize: {
      bool changed = TakeNewSize();
      Refresh();
      if (changed && resize_wanted_ > 0) {
        pending_.push_back(key::kResized);
        return kFetchKey;
      }
      return kFetchOther;
    }
  }
  return kFetchOther;
}

void Console::SetMouseOn(bool on) {
  if (on) mouse_rem_x_ = mouse_rem_y_ = 0;
  mouse_on_ = on;
}

int Console::InKey(double timeout_s) {
  Refresh();
  if (typeahead_.empty() && pending_.empty()) {
    if (timeout_s < 0) {
      FetchInput(0);
    } else if (timeout_s == 0) {
      while (pending_.empty()) FetchInput(-1);
    } else {
      // The backend's own time-out ends the wait; events that give no key
      // (a resize, a small mouse motion) only use up part of it.
      using Clock = std::chrono::steady_clock;
      auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<long>(timeout_s * 1000));
      while (pending_.empty()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || FetchInput(static_cast<int>(left.count())) == kFetchTimeOut) break;
      }
    }
  }
  int k = 0;
  if (!typeahead_.empty()) {
    k = typeahead_.front();
    typeahead_.pop_front();
  } else if (!pending_.empty()) {
    k = pending_.front();
    pending_.pop_front();
  } else {
    return 0;  // time-out: the last key stays as it was
  }
  last_key_ = k;
  return k;
}

int Console::WaitKey() {
  for (;;) {
    int k = InKey(0);
    if (!RunHotKey(k)) return k;
  }
}

int Console::NextKey() {
  if (!typeahead_.empty()) return typeahead_.front();
  if (pending_.empty()) FetchInput(0);
  return pending_.empty() ? 0 : pending_.front();
}

void Console::Stuff(const std::vector<int>& keys) {
  typeahead_.insert(typeahead_.end(), keys.begin(), keys.end());
}

void Console::StuffText(std::string_view keys) {
  for (unsigned char c : keys) typeahead_.push_back(c);
}

void Console::PutBack(int key) { typeahead_.push_front(key); }

void Console::ClearTypeAhead() {
  typeahead_.clear();
  pending_.clear();
}

void Console::SetKey(int key, KeyAction action) {
  if (action)
    hot_keys_[key] = std::move(action);
  else
    hot_keys_.erase(key);
}

void Console::ClearKey(int key) { hot_keys_.erase(key); }

bool Console::HasKey(int key) const { return hot_keys_.count(key) != 0; }

bool Console::RunHotKey(int key) {
  auto it = hot_keys_.find(key);
  if (it == hot_keys_.end()) return false;
  KeyAction action = it->second;  // the action may rebind or clear its own key
  action(key);
  return true;
}

}  // namespace velt
