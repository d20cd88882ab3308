/*
 * Installs the program into a fresh temporary directory, fills its tables, runs the start-up,
 * feeds keys to the journal and reads the results back for comparison. Assets, postings and
 * criteria are written through a scratch work area that is closed again before Start opens the
 * program's own areas. Text turns from UTF-8 to CP866 on the way in and back on the way out. A
 * failed table operation in the fixture throws, while faults raised by the program are collected
 * in errors for the test to inspect.
 */
#include "journal_fixture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <stdexcept>

#include "app/register_all.h"
#include "core/config.h"
#include "core/core_functions.h"
#include "core/period.h"
#include "core/start_up.h"
#include "runtime/console/key_codes.h"
#include "runtime/platform/cp866.h"
#include "tests/support/scripted_screen.h"
#include "tools/install/installer.h"
#include "ui/common/area_roles.h"

namespace velt::testing {
namespace {

// Stops the test at the table step that failed; an ignored status would only surface later as a
// puzzling mismatch in the records.
void Must(const Status& s) {
  if (!s.ok()) throw std::runtime_error(s.info().description + " " + s.info().filename);
}

// The fixture's own area for writing tables before the start.
constexpr int kScratch = 10;

// The number takes its width and decimals from the field descriptor, so callers pass a plain
// double for whole and fractional fields alike.
Value FieldValue(const FieldDesc& f, double x) { return Value::Num(x, f.width, f.decimals); }

// Fields come back padded to their width, so the blanks are cut for comparison with plain
// literals. A value that is not text gives "".
std::string Utf8Trimmed(const Value& v) {
  std::string s = v.is_char() ? v.str() : std::string();
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return Cp866ToUtf8(s);
}

}  // namespace

std::vector<int> Keys(const std::string& utf8) {
  std::vector<int> out;
  // The unsigned type matters: "Д" is byte 132 in CP866, and a signed char would turn it into key
  // code -124.
  for (unsigned char c : Utf8ToCp866(utf8)) out.push_back(c);
  return out;
}

std::vector<int> Seq(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

JournalFixture::JournalFixture() {
  char tmpl[] = "/tmp/velt_select_XXXXXX";
  dir_ = mkdtemp(tmpl);
  install::InstallOptions opt;
  opt.sources = VELT_INSTALL_SOURCES;
  opt.target = dir_.string();
  opt.samples = false;
  install::InstallResult result;
  Must(install::Install(opt, &result));

  auto backend = std::make_unique<HeadlessBackend>();
  // Keep the raw pointer before the move; Context owns the backend from then on, so backend_ is
  // valid only while ctx_ lives.
  backend_ = backend.get();
  FailWhenScriptRunsDry(*backend_);
  ctx_ = std::make_unique<Context>(std::move(backend));
  Context& c = *ctx_;
  c.areas().set_working_dir(dir_.string());
  engine_ = std::make_unique<FormulaEngine>(c);
  RegisterAll(c, *engine_, &report_);
  c.set_error_handler([this](Context&, const ErrorInfo& e) {
    errors.push_back(e);
    // A default result answers each fault without asking, so the run goes on with no dialog eating
    // scripted keys.
    return ErrorResult{};
  });
}

JournalFixture::~JournalFixture() {
  // The script check needs the backend, which dies with the context. The engine was built on the
  // context and therefore goes first; the directory goes last, with an error code so that a failed
  // removal cannot throw from the destructor.
  ExpectScriptUsedUp(*backend_, "JournalFixture");
  ctx_->areas().CloseAll();
  engine_.reset();
  ctx_.reset();
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

void JournalFixture::WriteAssets(const std::vector<Asset>& assets) {
  WorkAreas& areas = ctx_->areas();
  WorkArea& a = areas.area(kScratch);
  Must(a.Use((period() / "velt.dbf").string()));
  DateSettings long_dates;
  // Asset dates are written with four-digit years, such as 01.05.1996.
  long_dates.century = true;
  for (const Asset& s : assets) {
    Must(a.AppendBlank());
    auto put = [&](const char* name, const Value& v) { Must(a.Put(a.FieldIndex(name), v)); };
    auto num = [&](const char* name, double x) {
      put(name, FieldValue(a.Field(a.FieldIndex(name)), x));
    };
    num("NUMBER", s.number);
    put("NAME", Value::Char(Utf8ToCp866(s.name)));
    num("DIVISION", s.division);
    num("SPECIES", s.species);
    put("DATE_IN", Value::DateV(Date::FromText(s.date_in, long_dates)));
    put("IN_SERVICE", Value::Bool(s.in_service));
    num("NORMA", s.norma);
    // Delete only marks the record; it stays in the table and is still counted by RecCount.
    if (s.marked) Must(a.Delete());
  }
  a.Close();
}

void JournalFixture::WritePostings(const std::vector<Posting>& postings) {
  WorkArea& a = ctx_->areas().area(kScratch);
  Must(a.Use((period() / "oborot.dbf").string()));
  for (const Posting& p : postings) {
    Must(a.AppendBlank());
    auto num = [&](const char* name, double x) {
      int i = a.FieldIndex(name);
      Must(a.Put(i, FieldValue(a.Field(i), x)));
    };
    num("NUMBER", p.number);
    num("DEBET", p.debet);
    num("KREDIT", p.kredit);
    num("SUMMA", p.summa);
    if (p.marked) Must(a.Delete());
  }
  a.Close();
}

void JournalFixture::AddCriterion(const std::string& field, const std::string& label) {
  WorkArea& a = ctx_->areas().area(kScratch);
  Must(a.Use((dir_ / "filter.vlt").string()));
  Must(a.AppendBlank());
  Must(a.Put(a.FieldIndex("FIELD_NAME"), Value::Char(field)));
  Must(a.Put(a.FieldIndex("NAME_FIELD"), Value::Char(Utf8ToCp866(label))));
  a.Close();
}

void JournalFixture::SetConfig(const std::string& field, const Value& v) {
  WorkArea& a = ctx_->areas().area(area::kConfig);
  // After Start the configuration area is already open and must stay so for the program; before
  // it, the table is opened just for this write.
  bool opened_here = !a.used();
  if (opened_here) Must(a.Use((dir_ / "config.vlt").string()));
  Value w = v;
  if (v.is_char()) w = Value::Char(Utf8ToCp866(v.str()));
  Must(a.Put(a.FieldIndex(field), w));
  if (opened_here) a.Close();
}

void JournalFixture::Start() {
  Context& c = *ctx_;
  INITSETS(c);
  INITVARS(c);
  INITCOLOR(c, Value::Char(""));
  INITPMSG(c);
  INITMENU(c);
  INITCONFIG(c);
  c.vars().SetPublic("CUR_PATH", Value::Char(dir_.string()));
  SetUpPeriodDirectory(c, /*make_dir=*/true);
  CREATEDBF(c);
  OPENDBF(c);
  CREATENTX(c, false);
  OPENNTX(c);
  c.vars().Assign("REDRAW", Value::Bool(true));
  // A test that runs the journal a second time assigns PRGEXIT true again first.
  c.vars().Assign("PRGEXIT", Value::Bool(true));
}

void JournalFixture::RunJournal(const std::vector<int>& keys, std::function<void()> at_idle) {
  // These keys queue behind any keys and checkpoints the test has already pushed.
  backend_->PushKeys(keys);
  if (!at_idle) {
    backend_->PushKeys({key::kEsc, key::kEnter});
    MainLoop(*ctx_);
    return;
  }
  // The first dry read runs the step, clears it, queues Enter and hands back Esc, so Esc is read
  // before Enter. The emptied function doubles as the "has run" flag: a second dry read throws.
  backend_->set_on_exhausted([this, &at_idle]() -> int {
    if (!at_idle) throw ScriptExhausted();
    at_idle();
    at_idle = nullptr;
    backend_->PushKeys({key::kEnter});
    return key::kEsc;
  });
  MainLoop(*ctx_);
  // The handler above refers to the parameter at_idle, so it is replaced before this call returns.
  FailWhenScriptRunsDry(*backend_);
  if (at_idle) ADD_FAILURE() << "the journal never waited idle: the at_idle step did not run";
}

std::vector<Row> JournalFixture::Assets() {
  WorkArea& a = ctx_->areas().area(1);
  std::vector<Row> out;
  int number = a.FieldIndex("NUMBER"), name = a.FieldIndex("NAME");
  for (uint32_t r = 1; r <= a.RecCount(); ++r) {
    // Going by record number reaches filtered and marked records too, but moves the current
    // record; call CurrentNumber before this if the journal's position matters.
    Must(a.Goto(r));
    out.push_back({static_cast<int>(a.GetNum(number)), Utf8Trimmed(a.Get(name)), a.Deleted()});
  }
  return out;
}

std::vector<Row> JournalFixture::VisibleAssets() {
  WorkArea& a = ctx_->areas().area(1);
  std::vector<Row> out;
  int number = a.FieldIndex("NUMBER"), name = a.FieldIndex("NAME");
  // GoTop and Skip follow the active index and filter, unlike the record-number loop in Assets.
  // This too moves the current record, ending past the last one.
  Must(a.GoTop());
  while (!a.Eof()) {
    out.push_back({static_cast<int>(a.GetNum(number)), Utf8Trimmed(a.Get(name)), a.Deleted()});
    Must(a.Skip(1));
  }
  return out;
}

std::vector<Posting> JournalFixture::Postings() {
  WorkArea& a = ctx_->areas().area(kScratch);
  // Opened afresh in the scratch area without an index, which leaves the journal's own areas and
  // positions alone.
  Must(a.Use((period() / "oborot.dbf").string()));
  std::vector<Posting> out;
  for (uint32_t r = 1; r <= a.RecCount(); ++r) {
    Must(a.Goto(r));
    out.push_back({static_cast<int>(a.GetNum(a.FieldIndex("NUMBER"))),
                   static_cast<int>(a.GetNum(a.FieldIndex("DEBET"))),
                   static_cast<int>(a.GetNum(a.FieldIndex("KREDIT"))),
                   a.GetNum(a.FieldIndex("SUMMA")), a.Deleted()});
  }
  a.Close();
  return out;
}

std::string JournalFixture::Config(const std::string& field) {
  // Relies on the configuration area that Start leaves open.
  WorkArea& a = ctx_->areas().area(area::kConfig);
  return Utf8Trimmed(a.Get(a.FieldIndex(field)));
}

int JournalFixture::CurrentNumber() {
  WorkArea& a = ctx_->areas().area(1);
  return static_cast<int>(a.GetNum(a.FieldIndex("NUMBER")));
}

long JournalFixture::Mark() {
  const Value* v = ctx_->vars().Find("MARK");
  // A missing or non-numeric MARK also reads as 0, the same as no marks.
  return v && v->is_num() ? static_cast<long>(v->num()) : 0;
}

}  // namespace velt::testing
