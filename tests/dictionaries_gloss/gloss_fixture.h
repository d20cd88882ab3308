// Scenarios of the glossary on the standard installation: MENUDICT run with
// the box corners of the main menu and a key script. Every stage of a
// script is a checkpoint that must be reached, and the script must be used
// up with no wait left unanswered: a scenario whose stages never ran fails.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dictionaries/glossary.h"
#include "runtime/console/key_codes.h"
#include "tests/cards_card/installed_fixture.h"

namespace velt::gloss_test {

using cards_test::Cp;
using cards_test::Installed;

// The " Словарь " box of an 80x25 screen.
inline constexpr int kBoxTop = 2, kBoxLeft = 16, kBoxBottom = 6, kBoxRight = 37;

class Scenario {
 public:
  explicit Scenario(Installed& inst) : inst_(inst) {
    // A wait past the script gets Esc, so that the screens unwind; one that
    // keeps waiting (a key that no longer ends its screen) ends the test.
    inst_.screen().set_on_exhausted([this]() -> int {
      if (!waiting_keys_.empty()) {
        const int k = waiting_keys_.front();
        waiting_keys_.pop_front();
        ++delivered_;
        return k;
      }
      if (++past_script_ > kPastScriptLimit) throw std::runtime_error("the script was used up");
      return key::kEsc;
    });
  }
  ~Scenario() { Verify(); }

  void Keys(const std::vector<int>& keys) { inst_.screen().PushKeys(keys); }
  void Text(std::string_view utf8) { inst_.screen().PushText(Cp(utf8)); }
  // Keys for the waits that come once the script is used up: a printing run
  // polls the keyboard for Esc, and would take scripted keys for itself.
  void KeysAfterScript(const std::vector<int>& keys) {
    waiting_keys_.insert(waiting_keys_.end(), keys.begin(), keys.end());
  }
  // A stage: runs when the program reads its next key after the keys before.
  void Stage(std::string what, std::function<void()> check) {
    ++stages_;
    inst_.screen().PushCheckpoint([this, what = std::move(what), check = std::move(check)] {
      ++reached_;
      SCOPED_TRACE("stage: " + what);
      check();
    });
  }
  // The box as the main menu opens it.
  std::string RunBox() { return MENUDICT(inst_.ctx(), kBoxTop, kBoxLeft, kBoxBottom, kBoxRight); }

  // Every stage reached, every key read, no read past the script.
  void Verify() {
    if (verified_) return;
    verified_ = true;
    EXPECT_EQ(reached_, stages_) << "stages not reached";
    EXPECT_TRUE(inst_.screen().ScriptEmpty()) << "keys left over in the script";
    EXPECT_TRUE(waiting_keys_.empty()) << "keys left over after the script";
    EXPECT_EQ(inst_.screen().exhausted_count(), delivered_) << "a wait found the script used up";
  }

 private:
  Installed& inst_;
  static constexpr int kPastScriptLimit = 20;
  int stages_ = 0, reached_ = 0, past_script_ = 0, delivered_ = 0;
  std::deque<int> waiting_keys_;
  bool verified_ = false;
};

// Field values of a table read afresh from the file, in record order.
struct Entry {
  double code;
  std::string name;  // UTF-8, trailing blanks removed
  friend bool operator==(const Entry&, const Entry&) = default;
};
inline std::ostream& operator<<(std::ostream& os, const Entry& e) {
  return os << "{" << e.code << ", " << e.name << "}";
}

inline std::vector<Entry> ReadDictionary(const std::string& file) {
  std::vector<Entry> out;
  WorkAreas areas;
  WorkArea& a = areas.area(1);
  EXPECT_TRUE(a.Use(file).ok()) << file;
  for (a.GoTop(); !a.Eof(); a.Skip(1)) {
    std::string name = Cp866ToUtf8(a.Get(1).str());
    name.erase(name.find_last_not_of(' ') + 1);
    out.push_back({a.GetNum(0), name});
  }
  a.Close();
  return out;
}

}  // namespace velt::gloss_test

namespace velt::gloss_test {

// Rewrites the records of a table before the program starts: `edit` runs on
// it opened exclusively in a work area of its own.
inline void EditTable(const std::string& file, const std::function<void(WorkArea&)>& edit) {
  WorkAreas areas;
  WorkArea& a = areas.area(1);
  ASSERT_TRUE(a.Use(file).ok()) << file;
  edit(a);
  a.Close();
}

// Appends a record of text fields (by name) to an open table.
inline void AppendTexts(WorkArea& a, const std::vector<std::pair<std::string, std::string>>& f) {
  ASSERT_TRUE(a.AppendBlank().ok());
  for (const auto& [name, utf8] : f)
    ASSERT_TRUE(a.Put(a.FieldIndex(name), Value::Char(Cp(utf8))).ok());
}

}  // namespace velt::gloss_test
