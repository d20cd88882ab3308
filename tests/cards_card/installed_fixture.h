// The standard installation started as the program starts it, for the
// card's tests: the journal's key actions and the screen's text at hand.
#pragma once

#include <string>
#include <vector>

#include "cards/card_form.h"
#include "core/journal_keys.h"
#include "dictionaries/dict_lookup.h"
#include "periods/postings_window.h"
#include "runtime/platform/cp866.h"
#include "tests/support/installed_program.h"

namespace velt::cards_test {

namespace stdfs = std::filesystem;

inline std::string Cp(std::string_view utf8) { return Utf8ToCp866(utf8); }

class Installed : public test_support::InstalledProgram {
 public:
  // `prepare` runs on the written installation before the program starts
  // (to add postings, remove a dictionary, ...). With `samples` false the
  // asset table starts empty.
  explicit Installed(Prepare prepare = {}, bool samples = true)
      : InstalledProgram("velt_cards", samples, prepare) {
    Start();
  }

  WorkArea& assets() { return ctx().areas().area(1); }
  Value Field(std::string_view name) { return assets().Get(assets().FieldIndex(name)); }
  double Num(std::string_view name) { return assets().GetNum(assets().FieldIndex(name)); }

  // The journal's action for a key, as JOURFUNC dispatches it.
  void JournalKey(int key) {
    const JournalAction* a = FindJournalKey(ctx(), 0, key);
    ASSERT_NE(a, nullptr) << key;
    JournalAction action = *a;
    action(ctx(), 2);
  }

  // Text of `len` characters at row/column of the console's screen (drawn,
  // whether or not shown yet), as UTF-8; its attribute.
  std::string At(int row, int col, int len) {
    return Cp866ToUtf8(GridRowText(ctx().console().cells(), row).substr(col, len));
  }
  uint8_t Attr(int row, int col) { return ctx().console().At(row, col).attr; }
  std::string Row(int row) { return GridRowUtf8(ctx().console().cells(), row); }
};

// A posting as the tests write and read it.
struct Entry {
  int number, debet, kredit;
  double summa;
  friend bool operator==(const Entry&, const Entry&) = default;
};

inline void WriteEntries(const std::string& period, const std::vector<Entry>& entries) {
  std::vector<test_support::Posting> postings;
  for (const Entry& e : entries) postings.push_back({e.number, 1.0 * e.debet, 1.0 * e.kredit, e.summa});
  test_support::AppendPostings(period, postings);
}

// The postings table in physical order, read through the context's area 8.
inline std::vector<Entry> ReadEntries(Context& ctx) {
  std::vector<Entry> out;
  WorkArea& a = ctx.areas().area(8);
  EXPECT_TRUE(a.Use("oborot.dbf").ok());
  for (a.GoTop(); !a.Eof(); a.Skip(1))
    out.push_back({static_cast<int>(a.GetNum(0)), static_cast<int>(a.GetNum(1)),
                   static_cast<int>(a.GetNum(2)), a.GetNum(3)});
  a.Close();
  return out;
}

}  // namespace velt::cards_test
