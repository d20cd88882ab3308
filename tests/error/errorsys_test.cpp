/*
 * Checks how a runtime fault becomes a silent default, a retry or the end of the program with a
 * report. A test builds an ErrorInfo or provokes a real fault, and queues the answering keys
 * beforehand, because the alert reads them while the call is still running. Faults that start in
 * Check or EvalText are routed to the alert by calling ERRORSYS first. Screen text is compared in
 * CP866, whereas the report stream holds UTF-8.
 */
#include "runtime/error/errorsys.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/console/key_codes.h"
#include "runtime/expr/context.h"
#include "runtime/platform/cp866.h"
#include "runtime/platform/headless_backend.h"
#include "tests/support/scripted_screen.h"
#include "tests/table/file_size_limit.h"

namespace velt {
namespace {

// Severity 2 makes the message start with "Ошибка". The two flags decide which options the alert
// offers beside "Завершить": can_default adds "Пропустить", can_retry adds "Повторить". An os_code
// of 0 leaves the DOS error line out.
ErrorInfo Fault(int gen_code, bool can_default, bool can_retry, int os_code = 0) {
  ErrorInfo e;
  e.gen_code = gen_code;
  e.os_code = os_code;
  e.severity = 2;
  e.subsystem = "DBFNTX";
  e.sub_code = 1001;
  e.description = std::string("Ошибка открытия"_cp);
  e.filename = "velt.dbf";
  e.can_default = can_default;
  e.can_retry = can_retry;
  return e;
}

class ErrorSysTest : public ::testing::Test {
 protected:
  ErrorSysTest() {
    auto backend = std::make_unique<HeadlessBackend>();
    // The pointer is taken before the backend moves into the Context, which owns it from then on;
    // screen_ only observes it.
    screen_ = backend.get();
    ctx_ = std::make_unique<Context>(std::move(backend));
    // A dialogue nobody answers must not loop: an exhausted script fails fast.
    FailWhenScriptRunsDry(*screen_);
  }
  // The destructor body runs before the members are destroyed, so the backend behind screen_ is
  // still alive for this check.
  ~ErrorSysTest() override { ExpectScriptUsedUp(*screen_, "ErrorSysTest"); }

  // All screen rows while the alert is up, captured at the first key it reads.
  void CaptureAlert() {
    // Call this before pushing the keys of the alert: the checkpoint takes its place in the
    // script, and queued after them it would run too late. Each capture replaces the previous
    // text, which is kept in CP866 like the rows themselves.
    screen_->PushCheckpoint([this] {
      alert_text_.clear();
      for (int r = 0; r < kScreenRows; ++r) alert_text_ += screen_->RowText(r) + "\n";
    });
  }
  bool AlertShows(std::string_view text) const {
    return alert_text_.find(text) != std::string::npos;
  }

  HeadlessBackend* screen_;
  std::unique_ptr<Context> ctx_;
  std::string alert_text_;
  std::ostringstream report_;
};

// Severity 1 gives "Предупреждение", 2 and 3 give "Ошибка". A file name takes precedence over the
// operation, so the second case ends in velt.dbf and not in USE. An empty subsystem is shown as
// three question marks, written with escapes because two of them before a slash form a trigraph.
TEST(ErrorMessaTest, BuildsTheMessage) {
  struct Case {
    int severity;
    std::string subsystem;
    int sub_code;
    std::string description, filename, operation;
    std::string expected;
  };
  const std::string desc(" Нет переменной"_cp);
  const std::vector<Case> cases = {
      {2, "BASE", 1003, desc, "", "X", std::string("Ошибка BASE/1003  "_cp) + desc + ": X"},
      {3, "DBFNTX", 1001, desc, "velt.dbf", "USE",
       std::string("Ошибка DBFNTX/1001  "_cp) + desc + ": velt.dbf"},
      {1, "TERM", 2, desc, "", "", std::string("Предупреждение TERM/2  "_cp) + desc},
      {2, "", 0, "", "", "", std::string("Ошибка ?\?\?/0  "_cp)},
  };
  for (const Case& c : cases) {
    ErrorInfo e;
    e.severity = c.severity;
    e.subsystem = c.subsystem;
    e.sub_code = c.sub_code;
    e.description = c.description;
    e.filename = c.filename;
    e.operation = c.operation;
    EXPECT_EQ(ERRORMESSA(e), c.expected) << c.subsystem;
  }
}

TEST(ErrorMessaTest, ErrorObjectsWithMistypedFields) {
  Value err = ErrorToValue(ErrorInfo{});
  // The reference reaches into the array that err holds, so the edits below are seen by ERRORMESSA
  // without building a new value. Positions 2 to 7 are severity, subsystem, subcode, description,
  // file name and operation.
  auto& f = err.array()->items;
  f[2] = Value::Int(2);
  f[3] = Value::Int(5);     // SUBSYSTEM not a text
  f[4] = Value::Char("x");  // SUBCODE not a number
  f[5] = Value::Char("desc");
  f[6] = Value::Char("");
  f[7] = Value::Char("OP");
  EXPECT_EQ(ERRORMESSA(err), std::string("Ошибка ?\?\?/?\?\?  desc: OP"_cp));
  // A missing description also drops the two blanks before it, unlike an empty text, which keeps
  // them in the last case of the test above.
  f[5] = Value();  // no description: no blanks either
  f[2] = Value::Int(1);
  EXPECT_EQ(ERRORMESSA(err), std::string("Предупреждение ?\?\?/?\?\?: OP"_cp));
}

// These faults are settled without asking, even when a retry is allowed. Division by zero yields
// the number 0; a sharing violation on opening and a failed append lock yield false and raise the
// network flag.
TEST_F(ErrorSysTest, SilentCases) {
  ErrorResult r = DEFERROR(*ctx_, Fault(gen::kZeroDiv, true, false), &report_);
  EXPECT_EQ(r.action, ErrorResult::Action::kDefault);
  ASSERT_TRUE(r.value.is_num());
  EXPECT_EQ(r.value.num(), 0);

  struct Case {
    int gen_code, os_code;
  };
  for (Case c : {Case{gen::kOpen, kOsSharingViolation}, Case{gen::kAppendLock, 0}}) {
    // The flag is cleared in each round, so that finding it set proves this very call raised it.
    ctx_->areas().set_net_err(false);
    r = DEFERROR(*ctx_, Fault(c.gen_code, true, true, c.os_code), &report_);
    EXPECT_EQ(r.action, ErrorResult::Action::kDefault);
    EXPECT_TRUE(r.value.is_bool() && !r.value.log());
    EXPECT_TRUE(ctx_->areas().net_err()) << c.gen_code;
  }
  EXPECT_EQ(screen_->presents(), 0);  // no dialogue at all
  EXPECT_TRUE(report_.str().empty());
}

TEST_F(ErrorSysTest, RetryAndSkipAreChosenByTheirText) {
  // All three options: Завершить, Повторить, Пропустить.
  CaptureAlert();
  // Right and Enter take the second option both here and below. With three options that is
  // "Повторить", with two it is "Пропустить", so the result has to follow the option's text and
  // not its position.
  screen_->PushKeys({key::kRight, key::kEnter});
  EXPECT_EQ(DEFERROR(*ctx_, Fault(gen::kOpen, true, true, 2), &report_).action,
            ErrorResult::Action::kRetry);
  EXPECT_TRUE(AlertShows("Ошибка DBFNTX/1001"_cp));
  EXPECT_TRUE(AlertShows("(Код DOS-ошибки: 2)"_cp));
  EXPECT_TRUE(AlertShows("Завершить"_cp));
  EXPECT_TRUE(AlertShows("Повторить"_cp));
  EXPECT_TRUE(AlertShows("Пропустить"_cp));

  // Without retry the second option is Пропустить; Esc first only repeats the alert.
  CaptureAlert();
  screen_->PushKeys({key::kEsc, key::kRight, key::kEnter});
  ErrorResult r = DEFERROR(*ctx_, Fault(gen::kRead, true, false), &report_);
  EXPECT_EQ(r.action, ErrorResult::Action::kDefault);
  EXPECT_TRUE(r.value.is_bool() && !r.value.log());
  EXPECT_FALSE(AlertShows("Повторить"_cp));
  EXPECT_FALSE(AlertShows("DOS"));
  // Skipping an ordinary read fault also gives false, but the network flag stays down; only the
  // result value is shared with the silent cases.
  EXPECT_FALSE(ctx_->areas().net_err());
  EXPECT_TRUE(report_.str().empty());
}

TEST_F(ErrorSysTest, AFaultWhileTheAlertIsUpIsHandledTheSameWay) {
  int nested = 0;
  ctx_->console().SetKey(key::kF1, [&](int) {
    // Counted before the throw, which leaves the handler at once.
    ++nested;
    ThrowEval(gen::kNoVar, "inner", "HOTKEY");
  });
  // F1 inside the alert raises; its own alert is answered with Пропустить,
  // then the first alert comes back and is answered with Повторить.
  screen_->PushKeys({key::kF1, key::kRight, key::kEnter, key::kRight, key::kEnter});
  EXPECT_EQ(DEFERROR(*ctx_, Fault(gen::kRead, true, true), &report_).action,
            ErrorResult::Action::kRetry);
  EXPECT_EQ(nested, 1);
  EXPECT_TRUE(report_.str().empty());
}

// The call stack is listed from the innermost procedure outwards with names in capitals: Jourfunc
// at 7 comes out as JOURFUNC(7), above VELT_B(3).
TEST_F(ErrorSysTest, QuitWritesTheReportAndEndsWithCodeOne) {
  ProcScope outer(*ctx_, "VELT_B", 3);
  ProcScope inner(*ctx_, "Jourfunc", 7);
  screen_->PushKeys({key::kEnter});  // Завершить
  // Stays -1 if DEFERROR returns normally, so a missing ProgramExit fails the comparison with 1.
  int code = -1;
  try {
    DEFERROR(*ctx_, Fault(gen::kWrite, false, true, 5), &report_);
  } catch (const ProgramExit& e) {
    code = e.code;
  }
  EXPECT_EQ(code, 1);
  EXPECT_EQ(
      report_.str(),
      Cp866ToUtf8(std::string("\nОшибка DBFNTX/1001  Ошибка открытия: velt.dbf"_cp) + " (" +
                  std::string("Код DOS-ошибки: 5"_cp) + ") " + "\n" + std::string("Вызов из"_cp) +
                  " JOURFUNC(7)  \n" + std::string("Вызов из"_cp) + " VELT_B(3)  \n"));
  EXPECT_TRUE(screen_->shut_down());
}

TEST_F(ErrorSysTest, QuitClosesTheTablesFirst) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test processes running at the same time out of each other's
  // directory.
  fs::path dir = fs::temp_directory_path() / ("velt_errorsys_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  ctx_->areas().set_working_dir(dir.string());
  ASSERT_TRUE(ctx_->areas().Create("t.dbf", {{"NAME", FieldType::kChar, 8, 0}}).ok());
  WorkArea& a = ctx_->areas().area(1);
  ASSERT_TRUE(a.Use("t.dbf").ok());
  ASSERT_TRUE(a.AppendBlank().ok());
  ASSERT_TRUE(a.Put(0, Value::Char("KEPT")).ok());
  // With neither default nor retry allowed, "Завершить" is the option that Enter takes. The record
  // put above has not been closed by the test, so writing it is left to the exit.
  screen_->PushKeys({key::kEnter});
  EXPECT_THROW(DEFERROR(*ctx_, Fault(gen::kWrite, false, false), &report_), ProgramExit);
  EXPECT_FALSE(a.used());

  // A second Context stands for another program. Its open succeeds only if the exit released the
  // file, and the record it reads shows that the data was written first; "KEPT" comes back padded
  // to the field width of 8.
  Context other(std::make_unique<HeadlessBackend>());
  other.areas().set_working_dir(dir.string());
  WorkArea& b = other.areas().area(1);
  ASSERT_TRUE(b.Use("t.dbf").ok());  // not held any more
  ASSERT_EQ(b.RecCount(), 1u);
  ASSERT_TRUE(b.GoTop().ok());
  EXPECT_EQ(b.Get(0).str(), "KEPT    ");
  b.Close();
  fs::remove_all(dir);
}

// On a full disk closing a table fails too; the end of the program must still
// end, with what closing could not write in the report (never a second alert
// whose "Завершить" would close the tables again).
TEST_F(ErrorSysTest, QuitEndsWhenClosingTheTablesFails) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("velt_errorsys_full_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  ERRORSYS(*ctx_, &report_);
  ctx_->areas().set_working_dir(dir.string());
  ASSERT_TRUE(ctx_->areas().Create("t.dbf", {{"NAME", FieldType::kChar, 8, 0}}).ok());
  WorkArea& a = ctx_->areas().area(1);
  ASSERT_TRUE(a.Use("t.dbf").ok());
  ASSERT_TRUE(a.AppendBlank().ok());
  ASSERT_TRUE(a.Put(0, Value::Char("LOST")).ok());
  ASSERT_TRUE(a.Skip(0).ok());  // written to the held records, not yet to the file
  screen_->PushKeys({key::kEnter});  // Завершить, once
  {
    // The limit equals the present size of the file, so the appended record cannot be written when
    // the exit closes the table. The block keeps the limit to this one call.
    test::FileSizeLimit full(static_cast<rlim_t>(fs::file_size(dir / "t.dbf")));
    EXPECT_THROW(DEFERROR(*ctx_, Fault(gen::kWrite, false, false), &report_), ProgramExit);
  }
  EXPECT_FALSE(a.used());
  EXPECT_TRUE(screen_->ScriptEmpty());
  // Converted back to CP866 because the _cp literals searched for below are in that encoding.
  const std::string report = Utf8ToCp866(report_.str());
  EXPECT_NE(report.find("Ошибка открытия: velt.dbf"_cp), std::string::npos) << report_.str();
  EXPECT_NE(report.find("t.dbf"), std::string::npos) << report_.str();
  fs::remove_all(dir);
}

TEST_F(ErrorSysTest, ATableHeldElsewhereSetsTheNetworkFlagWithoutADialogue) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("velt_errorsys_net_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  Context holder(std::make_unique<HeadlessBackend>());
  holder.areas().set_working_dir(dir.string());
  ASSERT_TRUE(holder.areas().Create("dic.dbf", {{"CODE", FieldType::kChar, 4, 0}}).ok());
  ASSERT_TRUE(holder.areas().area(1).Use("dic.dbf").ok());  // exclusive

  ERRORSYS(*ctx_, &report_);
  ctx_->areas().set_working_dir(dir.string());
  OpenOptions shared;
  shared.shared = true;
  WorkArea& a = ctx_->areas().area(8);
  // Check returns false because the open was given up, with no alert shown. The flag must be
  // visible both to C++ code and to expressions through neterr().
  EXPECT_FALSE(ctx_->Check([&] { return a.Use("dic.dbf", shared); }));
  EXPECT_TRUE(ctx_->areas().net_err());
  EXPECT_TRUE(ctx_->eval().Eval("neterr()").log());
  EXPECT_FALSE(a.used());
  EXPECT_EQ(screen_->presents(), 0);
  holder.areas().CloseAll();
  fs::remove_all(dir);
}

// The default for a division by zero replaces just the quotient and evaluation goes on, so 1/0+2
// is 2. Skipping an undefined name instead makes the whole text yield false.
TEST_F(ErrorSysTest, ErrorsysRoutesExpressionFaultsToTheAlert) {
  ERRORSYS(*ctx_, &report_);
  // Division by zero: silently 0.
  EXPECT_EQ(ctx_->EvalText("1/0+2").num(), 2);
  // An undefined name: "Ошибка" with subsystem and description; Завершить and
  // Пропустить only (retrying the same text cannot help).
  CaptureAlert();
  screen_->PushKeys({key::kRight, key::kEnter});
  Value v = ctx_->EvalText("iif(delete(),chr(16),' ')+NO_SUCH");
  EXPECT_TRUE(v.is_bool() && !v.log());
  EXPECT_TRUE(AlertShows("Ошибка BASE/1003  Неопределенная переменная: NO_SUCH"_cp));
  EXPECT_TRUE(AlertShows("Пропустить"_cp));
  EXPECT_FALSE(AlertShows("Повторить"_cp));
}

// Names are matched without regard to case, for functions and variables alike. The error travels
// as an ordinary value in a public variable, and errorsys() called from an expression is followed
// by a fault in EvalText that quietly gives 0.
TEST_F(ErrorSysTest, FunctionsAreRegisteredByName) {
  RegisterErrorFunctions(*ctx_);
  ctx_->vars().SetPublic("ERR", ErrorToValue(Fault(gen::kZeroDiv, true, false)));
  EXPECT_EQ(ctx_->eval().Eval("DEFERROR(err)").num(), 0);
  EXPECT_EQ(ctx_->eval().Eval("errormessa(err)").str(),
            std::string("Ошибка DBFNTX/1001  Ошибка открытия: velt.dbf"_cp));
  ctx_->eval().Eval("errorsys()");
  EXPECT_EQ(ctx_->EvalText("5/0").num(), 0);
}

// A table whose header claims a record more than the file holds (another
// program's fault): the warning names both counts and the whole path, in
// Russian, wrapped inside the box; "Пропустить" goes on, and the next write
// puts the true count into the header.
TEST_F(ErrorSysTest, AWrongHeaderCountIsShownWholeAndMendedByTheNextWrite) {
  namespace fs = std::filesystem;
  // The long directory name forces the path to wrap inside the alert box. The directory lies two
  // levels below the one made for this process, hence the double parent_path() in both removals.
  fs::path dir = fs::temp_directory_path() /
                 ("velt_errorsys_count_" + std::to_string(::getpid())) /
                 "a_rather_long_directory_name_of_the_bookkeeping_department" / "2026.12";
  fs::remove_all(dir.parent_path().parent_path());
  fs::create_directories(dir);
  ctx_->areas().set_working_dir(dir.string());
  ERRORSYS(*ctx_, &report_);
  ASSERT_TRUE(ctx_->areas().Create("velt.dbf", {{"NAME", FieldType::kChar, 8, 0}}).ok());
  WorkArea& a = ctx_->areas().area(1);
  ASSERT_TRUE(a.Use("velt.dbf").ok());
  for (int i = 0; i < 32; ++i) ASSERT_TRUE(a.AppendBlank().ok());
  a.Close();
  const std::string path = (dir / "velt.dbf").string();
  // A DBF header keeps its record count in bytes 4 to 7, lowest byte first, so 33, 0, 0, 0 reads
  // as 33. Reading the file directly shows what is on disk, whatever the open table holds in
  // memory.
  auto header_count = [&] {
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    unsigned char c[4] = {};
    std::fseek(f, 4, SEEK_SET);
    EXPECT_EQ(std::fread(c, 1, 4, f), 4u);
    std::fclose(f);
    return c[0] | c[1] << 8 | c[2] << 16 | c[3] << 24;
  };
  {
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    const unsigned char wrong[4] = {33, 0, 0, 0};
    std::fseek(f, 4, SEEK_SET);
    std::fwrite(wrong, 1, 4, f);
    std::fclose(f);
  }
  ASSERT_EQ(header_count(), 33);

  CaptureAlert();
  screen_->PushKeys({key::kRight, key::kEnter});  // "Пропустить"
  // Unlike the refused open of a held table, this one is a warning: after "Пропустить" the open
  // carries on and Check returns true.
  ASSERT_TRUE(ctx_->Check([&] { return a.Use("velt.dbf"); }));
  // Where the box breaks its lines depends on the length of the temporary path, so the rows are
  // joined with blanks and frame characters removed. The texts searched for must lose their blanks
  // too: "заголовке (33)" is looked up as "заголовке(33)".
  std::string joined;  // the box's text rows, frames and blanks taken out
  for (std::size_t at = 0, nl; (nl = alert_text_.find('\n', at)) != std::string::npos; at = nl + 1) {
    std::string row = alert_text_.substr(at, nl - at);
    std::erase_if(row, [](char ch) { return ch == ' ' || ch == '\xB3' || ch == '\xC4' ||
                                            ch == '\xDA' || ch == '\xBF' || ch == '\xC0' ||
                                            ch == '\xD9'; });
    joined += row;
  }
  std::string want_path = path;
  std::erase(want_path, ' ');
  EXPECT_NE(joined.find(want_path), std::string::npos) << joined;
  EXPECT_NE(joined.find("Числозаписейвзаголовке(33)"_cp), std::string::npos) << joined;
  EXPECT_NE(joined.find("(32записей)"_cp), std::string::npos) << joined;
  // The table works with the 32 records really present, although the header is not corrected until
  // a write.
  EXPECT_EQ(a.RecCount(), 32u);

  // Editing an existing record is enough to mend the header: the count goes from 33 to 32 with
  // nothing appended.
  ASSERT_TRUE(a.Goto(1).ok());
  ASSERT_TRUE(a.Put(0, Value::Char("EDITED")).ok());
  a.Close();
  EXPECT_EQ(header_count(), 32);
  fs::remove_all(dir.parent_path().parent_path());
}

}  // namespace
}  // namespace velt
