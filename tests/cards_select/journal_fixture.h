// The standard installation in a temporary directory, started as the program
// starts (configuration, period directory, tables and indexes), with every
// library's functions registered as the program registers them and the
// journal driven by a key script through the headless console. Faults handed
// to the error handler are recorded, not shown. A key never read or a
// checkpoint never reached fails the test when the fixture ends.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "formula/formula_engine.h"
#include "runtime/expr/context.h"
#include "runtime/platform/headless_backend.h"

namespace velt::testing {

struct Asset {
  Asset(int number, std::string name, int division = 0, int species = 0, std::string date_in = "",
        bool in_service = true, double norma = 0, bool marked = false)
      : number(number),
        name(std::move(name)),
        division(division),
        species(species),
        date_in(std::move(date_in)),
        in_service(in_service),
        norma(norma),
        marked(marked) {}
  int number = 0;
  std::string name;  // UTF-8
  int division = 0;
  int species = 0;
  std::string date_in;  // dd.mm.yyyy, "" empty
  bool in_service = true;
  double norma = 0;
  bool marked = false;  // deleted mark on disk (left by an earlier run)
};

struct Posting {
  Posting(int number, int debet, int kredit, double summa, bool marked = false)
      : number(number), debet(debet), kredit(kredit), summa(summa), marked(marked) {}
  int number = 0;
  int debet = 0, kredit = 0;
  double summa = 0;
  bool marked = false;
  friend bool operator==(const Posting&, const Posting&) = default;
};

// An asset as read back: physical order.
struct Row {
  int number;
  std::string name;  // UTF-8, trailing blanks removed
  bool marked;
  friend bool operator==(const Row&, const Row&) = default;
};

class JournalFixture {
 public:
  JournalFixture();
  ~JournalFixture();

  // Before Start: the period's tables and the configuration record.
  void WriteAssets(const std::vector<Asset>& assets);
  void WritePostings(const std::vector<Posting>& postings);
  // A criterion appended to "filter.vlt" (UTF-8 label).
  void AddCriterion(const std::string& field, const std::string& label);
  void SetConfig(const std::string& field, const Value& v);

  // The program's start-up up to the main loop (REDRAW and PRGEXIT true).
  void Start();
  // Runs the journal over `keys` (CP866 key codes), then Esc and "Да" to
  // leave it. With `at_idle`, that runs first, once the script has run dry
  // and the journal waits idle (so the idle drawing is on the screen).
  // A script that runs dry otherwise fails the test instead of hanging;
  // an `at_idle` that never ran fails it too.
  void RunJournal(const std::vector<int>& keys, std::function<void()> at_idle = {});

  Context& ctx() { return *ctx_; }
  HeadlessBackend& screen() { return *backend_; }
  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path period() const { return dir_ / "2026.12"; }

  std::vector<Row> Assets();                     // asset table, physical order
  std::vector<Row> VisibleAssets();              // area 1 in its order under its filter
  std::vector<Posting> Postings();               // postings table, physical order
  std::string Config(const std::string& field);  // UTF-8, trailing blanks removed
  int CurrentNumber();                           // NUMBER of area 1's current record
  long Mark();

  std::vector<ErrorInfo> errors;

 private:
  std::filesystem::path dir_;
  HeadlessBackend* backend_ = nullptr;
  std::unique_ptr<Context> ctx_;
  std::unique_ptr<FormulaEngine> engine_;
  std::ostringstream report_;
};

// Key codes of a UTF-8 text as the keyboard gives them (CP866).
std::vector<int> Keys(const std::string& utf8);
// Concatenation of key lists.
std::vector<int> Seq(std::initializer_list<std::vector<int>> parts);

}  // namespace velt::testing
