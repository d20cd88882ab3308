// The report frame's cases: interruption, template faults, sections, the
// user's filter, the scratch-file guard, the card print and the print menu.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "cards/filter_apply.h"
#include "periods/period_support.h"
#include "periods/raschet.h"
#include "periods/scratch_guard.h"
#include "periods/summavelt.h"
#include "reports/grouped_reports.h"
#include "reports/print_menu.h"
#include "reports/report_support.h"
#include "tests/reports/installed_reports.h"
#include "tests/reports/report_figures.h"
#include "ui/hooks/feature_hooks.h"

namespace velt::reports_test {
namespace {

// Takes UTF-8 and stores CP866, the encoding of the templates. Binary mode keeps the CR LF pairs
// and the section marker bytes as given.
void WriteTemplate(const std::string& work, const std::string& name, const std::string& utf8) {
  std::ofstream out(work + "/" + name, std::ios::binary);
  out << Cp(utf8);
}

// Lines of a UTF-8 text, form feeds removed.
std::vector<std::string> Split(const std::string& utf8) {
  // A line counts once its CR LF is found, so text after the last one is dropped: "a\r\n\fb" gives
  // just "a".
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t nl; (nl = utf8.find("\r\n", start)) != std::string::npos; start = nl + 2) {
    std::string line = utf8.substr(start, nl - start);
    // A form feed would otherwise stand before the first word of the next page and defeat a
    // StartsWith check.
    std::erase(line, '\f');
    out.push_back(line);
  }
  return out;
}

// The detail lines' asset numbers, in print order.
std::vector<double> Numbers(const std::string& printed) {
  // Order and duplicates are kept, so a test can tell an asset printed twice or in the wrong
  // group. `n` is read only after IsDetail has accepted the line.
  std::vector<double> out;
  for (const std::string& l : PrintedLines(printed)) {
    double n;
    if (IsDetail(l, &n)) out.push_back(n);
  }
  return out;
}

TEST(TemplateSections, MarkerBytesCutSections) {
  // A section runs from the first to the last occurrence of its marker byte: markers in between
  // stay in the text, and a lone marker or two adjacent ones give an empty section. The literals
  // are split because a hex escape would swallow a following "a", "b", "c" or "d".
  EXPECT_EQ(TemplateSection("\x02" "ab\x02" "cd\x02", 2), "ab\x02" "cd");
  EXPECT_EQ(TemplateSection("x\x02yz", 2), "");
  EXPECT_EQ(TemplateSection("\x03\x03", 3), "");
  EXPECT_EQ(TemplateSection("\x01head\x01\x02" "g\x03" "d\x02", 2), "g\x03" "d");
}

// Prints the register once undisturbed for reference, then again with Esc arriving in the middle;
// the retry must neither lose nor repeat a byte.
TEST(GroupedReportFrame, EscMidReportThenDaIsByteIdentical) {
  std::string whole;
  {
    InstalledReports inst;
    RecordingPrinter rec;
    inst.ctx().console().printer().SetSink(rec.Sink());
    inst.answers.Add({key::kEnter, key::kEnter});
    VELTLPT1(inst.ctx());
    inst.answers.ExpectAllUsed();
    whole = rec.out;
  }
  // Makes sure that the interruption after 2000 bytes falls inside the report.
  ASSERT_GT(whole.size(), 3000u);
  InstalledReports inst;
  RecordingPrinter rec;
  bool stuffed = false;
  rec.after_run = [&](std::size_t n) {
    // The flag lets the keys through once; without it every later run past 2000 bytes would raise
    // the question again.
    if (!stuffed && n > 2000) {
      stuffed = true;
      inst.ctx().console().Stuff({'x', key::kEsc});  // a letter is dropped, Esc asks
    }
  };
  inst.ctx().console().printer().SetSink(rec.Sink());
  inst.answers.Add({key::kEnter, key::kEnter, key::kEnter});  // grouping, Да, Да to "Повторить?"
  VELTLPT1(inst.ctx());
  inst.answers.ExpectAllUsed();
  EXPECT_TRUE(stuffed);
  EXPECT_EQ(rec.out, whole);
}

// The recorder takes exactly 1500 bytes, then reports a fault, and the question is answered with
// Esc.
TEST(GroupedReportFrame, AbandonedPrintingEndsTheReportAndCleansUp) {
  InstalledReports inst;
  RecordingPrinter rec;
  rec.fail_at = 1500;
  inst.ctx().console().printer().SetSink(rec.Sink());
  inst.answers.Add({key::kEnter, key::kEnter, key::kEsc});  // grouping, Да, Нет to "Повторить?"
  VELTLPT1(inst.ctx());
  inst.answers.ExpectAllUsed();
  // The recorder faults once and would accept further output, so an exact 1500 shows that nothing
  // was sent after giving up, neither the remaining groups nor the grand total.
  EXPECT_EQ(rec.out.size(), 1500u);
  EXPECT_FALSE(stdfs::exists(inst.work() + "/temp.dbf"));
  EXPECT_FALSE(inst.ctx().areas().area(2).used());
}

TEST(GroupedReportFrame, UnknownTemplateVariableRaisesBeforeItsSectionPrints) {
  InstalledReports inst({}, [](const std::string& work) {
    // Three sections by marker byte: 1 is the sheet heading, 2 the group's text, 3 the detail
    // line. The unknown name stands last in the detail line, after text and a field that could be
    // filled.
    WriteTemplate(work, "velt.prn", "\x01ЛИСТ\r\n\x01\x02Группа {D2}\r\n\x02\x03Строка {NUMBER} {NOSUCHVAR}\r\n\x03");
  });
  RecordingPrinter rec;
  inst.ctx().console().printer().SetSink(rec.Sink());
  std::string at_fault;
  int faults = 0;
  // Stands in for the fixture's handler to copy the output at the moment of the first fault. Later
  // faults are counted but leave the copy alone.
  inst.ctx().set_error_handler([&](Context&, const ErrorInfo& e) {
    if (faults++ == 0) {
      at_fault = rec.out;
      EXPECT_NE(Cp866ToUtf8(e.description + " " + e.operation).find("NOSUCHVAR"), std::string::npos)
          << e.description;
    }
    return ErrorResult{};
  });
  inst.answers.Add({key::kEnter, key::kEnter});
  VELTLPT1(inst.ctx());
  ASSERT_GT(faults, 0);
  // The heading and the group line are out, the division's name padded to 20 characters, but not
  // even "Строка" of the detail line: a section is filled in completely before any of it is sent.
  EXPECT_EQ(Cp866ToUtf8(at_fault), "ЛИСТ\r\nГруппа Механический цех    \r\n")
      << "nothing of the detail line went out before the fault";
}

// Three ways to end before anything is printed: no template, No to the print question, Esc in the
// grouping choice. The keys are added report by report, and a question asked out of turn would use
// up a later answer or find none.
TEST(GroupedReportFrame, MissingTemplateOrNoPrintsNothing) {
  InstalledReports inst({}, [](const std::string& work) { stdfs::remove(work + "/opisj.prn"); });
  inst.answers.Add({key::kEnter});  // the grouping only: "Печатать?" is not asked
  OPISJLPT1(inst.ctx());
  inst.answers.Add({key::kEnter, key::kEsc});  // grouping, Нет
  VELTLPT1(inst.ctx());
  inst.answers.Add({key::kEsc});  // Esc in the grouping choice
  OBORBLPT1(inst.ctx());
  inst.answers.ExpectAllUsed();
  EXPECT_EQ(inst.Printed(), "");
  EXPECT_FALSE(stdfs::exists(inst.work() + "/temp.dbf"));
}

TEST(GroupedReportFrame, NoScratchFileStaysInTheWorkingDirectory) {
  InstalledReports inst;
  RecordingPrinter rec;
  inst.ctx().console().printer().SetSink(rec.Sink());
  inst.answers.Add({key::kEnter, key::kEnter});  // grouping, Да
  VELTLPT1(inst.ctx());
  inst.answers.ExpectAllUsed();
  EXPECT_GT(rec.out.size(), 3000u);
  for (const char* name : {"temp.dbf", "temp.ntx", "temp.lck"})
    EXPECT_FALSE(stdfs::exists(inst.work() + "/" + name)) << name;
}

TEST(GroupedReportFrame, AnotherCopyHoldingTheScratchFilesIsTold) {
  InstalledReports inst;
  {
    std::ofstream(inst.work() + "/temp.dbf") << "theirs";
  }
  // Another copy's lock, from another process (locks are per process). The
  // child says when it holds the lock, then holds it until the parent has
  // run the report and closes its end of the second pipe.
  int held[2], done[2];
  ASSERT_EQ(pipe(held), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t child = fork();
  if (child == 0) {
    close(held[0]);
    close(done[1]);
    ScratchGuard theirs(inst.work() + "/temp.lck");
    const char ok = theirs.held() ? 'y' : 'n';
    if (write(held[1], &ok, 1) != 1) _exit(2);
    char c;
    while (read(done[0], &c, 1) > 0) {
    }
    _exit(0);
  }
  close(held[1]);
  close(done[0]);
  char ok = 0;
  ASSERT_EQ(read(held[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y') << "the other process could not take the lock";
  std::string seen;
  inst.screen().set_on_exhausted([&, n = 0]() mutable {
    if (n++ == 1) seen = inst.screen().ScreenUtf8();
    return key::kEnter;
  });
  VELTLPT1(inst.ctx());
  close(done[1]);
  close(held[0]);
  waitpid(child, nullptr, 0);
  EXPECT_NE(seen.find("Отчет сейчас считает другая копия программы..."), std::string::npos) << seen;
  EXPECT_EQ(inst.Printed(), "");
  std::ifstream in(inst.work() + "/temp.dbf");
  std::string theirs;
  in >> theirs;
  EXPECT_EQ(theirs, "theirs") << "the other copy's file is left alone";
}

// The user's filter: DIVISION prints one group (the current asset's) with no
// grand total; SPECIES is joined to each group's condition; any other
// filter is replaced by the group condition. The journal gets its filter and
// record back.
TEST(GroupedReportFrame, UserFilterCases) {
  // `numbers` is in print order, division after division, which is how 6004 can come before 6003.
  // An empty list stands for all 32 assets.
  struct Case {
    const char* filter;
    double current;
    std::vector<double> numbers;
    bool grand_total;
  } cases[] = {
      {"DIVISION=3", 4009, {4008, 4009, 4011}, false},
      {"SPECIES=6", 6002, {6001, 6002, 6004, 6003}, true},
      {"NUMBER>7000", 7002, {}, true},  // every asset of every group
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    InstalledReports inst;
    // The filter is set both in the configuration record and on the journal, so the two agree when
    // the report starts.
    inst.SetConfig("L_FILTER", Value::Char(c.filter));
    // With this off the register prints no form feeds, which the zero count below checks.
    inst.SetConfig("IS_LIST", Value::Bool(false));
    Context& ctx = inst.ctx();
    ASSERT_TRUE(ApplyAssetFilter(ctx, c.filter));
    // Where the filter is on DIVISION, the current asset decides which group is printed: 4009
    // selects division 3.
    inst.GoToAsset(c.current);
    const uint32_t rec = ctx.areas().area(1).RecNo();
    inst.answers.Add({key::kEnter, key::kEnter});
    VELTLPT1(ctx);
    inst.answers.ExpectAllUsed();
    const std::string printed = inst.Printed();
    std::vector<double> got = Numbers(printed);
    if (c.numbers.empty()) {
      EXPECT_EQ(got.size(), 32u) << "the filter is not applied to the groups";
    } else {
      EXPECT_EQ(got, c.numbers);
    }
    EXPECT_EQ(Cp866ToUtf8(printed).find("ВСЕГО") != std::string::npos, c.grand_total);
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\f'), 0);
    EXPECT_EQ(ctx.areas().area(1).FilterText(), c.filter);
    EXPECT_EQ(ctx.areas().area(1).RecNo(), rec);
  }
}

// A division without assets, an asset whose division has no entry, and an
// empty species dictionary.
TEST(GroupedReportFrame, GroupsWithoutAssetsAndAssetsWithoutGroup) {
  // Edits the period's tables through work areas of its own before the program starts. Each table
  // is closed before the next is opened in the same area, and the last one before the program
  // opens it.
  auto prepare = [](const std::string& work) {
    const std::string period = work + "/2026.12";
    WorkAreas w;
    WorkArea& d = w.area(1);
    ASSERT_TRUE(d.Use(period + "/division.dic").ok());
    ASSERT_TRUE(d.AppendBlank().ok());
    // Division 7 gets a name but no asset.
    d.Put(d.FieldIndex("D1"), Value::Num(7, 3, 0));
    d.Put(d.FieldIndex("D2"), Value::Char(Cp("Пустой цех")));
    d.Close();
    ASSERT_TRUE(d.Use(period + "/velt.dbf").ok());
    // Asset 8001 moves to division 9, which has no entry in the dictionary.
    for (d.GoTop(); !d.Eof(); d.Skip(1))
      if (d.GetNum(d.FieldIndex("NUMBER")) == 8001) d.Put(d.FieldIndex("DIVISION"), Value::Num(9, 3, 0));
    d.Close();
    ASSERT_TRUE(d.Use(period + "/species.dic").ok());
    ASSERT_TRUE(d.Zap().ok());
    d.Close();
  };
  {
    InstalledReports inst({}, prepare);
    inst.answers.Add({key::kEnter, key::kEnter});
    VELTLPT1(inst.ctx());
    inst.answers.ExpectAllUsed();
    const std::vector<std::string> lines = PrintedLines(inst.Printed());
    std::vector<double> numbers = Numbers(inst.Printed());
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 8001), 0) << "in no group";
    // The sample's 32 assets less 8001.
    EXPECT_EQ(numbers.size(), 31u);
    auto empty = std::find_if(lines.begin(), lines.end(),
                              [](const std::string& l) { return StartsWith(l, "Итого: Пустой цех"); });
    ASSERT_NE(empty, lines.end());
    // A group without assets still prints its heading and a footing of zeros.
    EXPECT_EQ(LastNumbers(*empty, 4), (std::vector<double>{0, 0, 0, 0}));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Подразделение 7. Пустой цех          "), lines.end());
    Sample s(inst.work(), inst.period(), "division.dic");
    // No entries were added to the month, so the first grand total is compared with the opening
    // DEBET alone, leaving out 8001.
    double book = 0;
    for (const DbfRecord& a : s.assets)
      if (a.Num("NUMBER") != 8001) book += a.Num("DEBET");
    auto grand = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return StartsWith(l, "ВСЕГО"); });
    ASSERT_NE(grand, lines.end());
    EXPECT_NEAR(LastNumbers(*grand, 4)[0], book, 0.001) << "counted in no total";
  }
  {
    // The single group of a current asset whose code has no entry: the
    // dictionary's fields read as blanks around the assets that pass.
    InstalledReports inst({}, prepare);
    inst.SetConfig("L_FILTER", Value::Char("DIVISION=9"));
    ASSERT_TRUE(ApplyAssetFilter(inst.ctx(), "DIVISION=9"));
    inst.GoToAsset(8001);  // the journal stands on the one asset it shows
    inst.answers.Add({key::kEnter, key::kEnter});
    VELTLPT1(inst.ctx());
    inst.answers.ExpectAllUsed();
    const std::string printed = Cp866ToUtf8(inst.Printed());
    EXPECT_EQ(Numbers(inst.Printed()), std::vector<double>{8001});
    // A blank code prints as 0 and a blank name as nothing.
    EXPECT_NE(printed.find("Подразделение 0. "), std::string::npos) << printed;
    EXPECT_NE(printed.find("Итого:  "), std::string::npos);
    EXPECT_EQ(printed.find("ВСЕГО"), std::string::npos);
  }
  {
    InstalledReports inst({}, prepare);
    // With the species dictionary emptied there are no groups: the sheet heading and a grand total
    // of zeros are all that remains.
    inst.answers.Add({key::kDown, key::kEnter, key::kEnter});  // by species
    VELTLPT1(inst.ctx());
    inst.answers.ExpectAllUsed();
    const std::vector<std::string> lines = PrintedLines(inst.Printed());
    EXPECT_TRUE(Numbers(inst.Printed()).empty());
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("АМОРТИЗАЦИОННАЯ ВЕДОМОСТЬ"), std::string::npos);
    auto grand = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return StartsWith(l, "ВСЕГО"); });
    ASSERT_NE(grand, lines.end());
    EXPECT_EQ(LastNumbers(*grand, 4), (std::vector<double>{0, 0, 0, 0}));
  }
}

TEST(CardPrint, MarkedAssetsOrTheCurrentOne) {
  InstalledReports inst;
  Context& ctx = inst.ctx();
  WorkArea& a = ctx.areas().area(1);
  // No marks: the current asset's card only, NN 1.
  inst.GoToAsset(4002);
  inst.answers.Add({key::kEnter});
  ACCOLPT1(ctx);
  std::string one = Cp866ToUtf8(inst.Printed());
  EXPECT_NE(one.find("ИНВЕНТАРНАЯ КАРТОЧКА N 4002"), std::string::npos);
  EXPECT_NE(one.find("Карточка 1"), std::string::npos);
  // One form feed per card, so the count of form feeds is the count of cards.
  EXPECT_EQ(std::count(one.begin(), one.end(), '\f'), 1);
  // Two marked assets: two cards, NN their positions in the journal.
  a.Goto(3);
  // A mark is the record's deletion flag, and MARK holds the number of marks. Flagging the records
  // directly does not update it, so the test sets it to 2 itself.
  a.Delete();
  a.Goto(7);
  a.Delete();
  ctx.vars().Assign("MARK", Value::Int(2));
  // The current record is not among the marked ones: it must get no card, and the journal must be
  // back on it afterwards.
  a.Goto(10);
  inst.answers.Add({key::kEnter});
  ACCOLPT1(ctx);
  // Printed() returns the whole file so far, so the first card is cut off by its length. Both
  // texts are in UTF-8, which makes the byte lengths match.
  std::string two = Cp866ToUtf8(inst.Printed()).substr(one.size());
  EXPECT_EQ(std::count(two.begin(), two.end(), '\f'), 2);
  EXPECT_NE(two.find("Карточка 3"), std::string::npos);
  EXPECT_NE(two.find("Карточка 7"), std::string::npos);
  EXPECT_EQ(a.RecNo(), 10u);
  inst.answers.ExpectAllUsed();
}

TEST(PrintMenu, ItemsAndTheRememberedItem) {
  InstalledReports inst;
  Context& ctx = inst.ctx();
  std::vector<std::string> prompts = PrintMenuPrompts(ctx);
  ASSERT_EQ(prompts.size(), 9u);
  EXPECT_EQ(prompts[7], Cp(" Налоговый регистр    "));
  EXPECT_EQ(prompts[8], Cp(" Разницы учета        "));
  EXPECT_EQ(prompts[1], std::string(" Амоpтизац. ведомость "_cp));
  EXPECT_EQ(prompts[5], Cp(" Ведомость-ордер  1.00"));
  EXPECT_EQ(prompts[6], Cp(" Ведомость-ордер  2.00"));
  ASSERT_TRUE(Hooks(ctx).menu_boxes[4]);
  EXPECT_TRUE(Hooks(ctx).ques_print && Hooks(ctx).mprints && Hooks(ctx).dblpt1);
  // Down to the register, Enter, by division, Да; "Печать окончена" until a
  // key; the box comes back on the register; Esc leaves.
  std::string notice, box_after;
  int waits = 0;
  inst.screen().set_on_exhausted([&]() {
    static const int keys[] = {key::kDown, key::kEnter, key::kEnter, key::kEnter, key::kSpace, key::kEsc};
    if (waits == 4) notice = inst.screen().ScreenUtf8();
    if (waits == 5) box_after = inst.screen().ScreenUtf8();
    return waits < 6 ? keys[waits++] : key::kEsc;
  });
  Hooks(ctx).menu_boxes[4](ctx, 2, 41, 10, 64);
  EXPECT_EQ(waits, 6);
  EXPECT_NE(notice.find("Печать окончена"), std::string::npos) << notice;
  EXPECT_EQ(box_after.find("Печать окончена"), std::string::npos) << "a key clears it";
  EXPECT_EQ(VarNumber(ctx, "LEVEL2_4"), 2);
  EXPECT_NE(Cp866ToUtf8(inst.Printed()).find("АМОРТИЗАЦИОННАЯ ВЕДОМОСТЬ"), std::string::npos);
  EXPECT_NE(box_after.find("Обоpот по балансовой"), std::string::npos) << "the box is shown again";
  EXPECT_EQ(box_after.find("Печатаю"), std::string::npos) << "what the report drew is gone";
}

// A journal key pressed in the box closes both menu levels and becomes the
// journal's command.
TEST(PrintMenu, JournalHotKeyLeavesTheBox) {
  InstalledReports inst;
  Context& ctx = inst.ctx();
  inst.answers.Add({key::kDel});
  Hooks(ctx).menu_boxes[4](ctx, 2, 41, 10, 64);
  inst.answers.ExpectAllUsed();
  // Stops the test before the pointer is used on the next line.
  ASSERT_NE(ctx.vars().Find("LAST_USER"), nullptr);
  EXPECT_EQ(ctx.vars().Find("LAST_USER")->num(), key::kDel);
  EXPECT_EQ(ctx.console().NextKey(), key::kEsc) << "the second Esc is left for the bar";
  EXPECT_FALSE(ctx.console().HasKey(key::kDel)) << "the box's hot keys are unbound";
  EXPECT_EQ(inst.Printed(), "");
}

// The terminal scenario without the main menu: the print box run
// through its menu slot, VELT_LPT1 unset (lpt1.txt, UTF-8), after the
// month's calculation of the current asset; the grand total line agrees
// with the totals window's figures.
TEST(PrintMenu, RegisterGrandTotalAgreesWithTheTotals) {
  InstalledReports inst;
  Context& ctx = inst.ctx();
  ctx.console().printer().SetPort(std::make_unique<PrinterPort>("", inst.work()));
  inst.GoToAsset(4004);
  ASSERT_TRUE(RunCalculation(ctx));
  ctx.areas().Select(1);
  RegisterTotals t;
  ASSERT_TRUE(ComputeTotals(ctx, &t));
  ASSERT_NE(t.charged, 0);
  inst.answers.Add({key::kDown, key::kEnter, key::kEnter, key::kEnter, key::kSpace, key::kEsc});
  Hooks(ctx).menu_boxes[4](ctx, 2, 41, 10, 64);
  inst.answers.ExpectAllUsed();
  std::ifstream in(inst.work() + "/lpt1.txt", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::vector<double> total;
  for (const std::string& l : Split(ss.str()))
    if (StartsWith(l, "ВСЕГО")) total = LastNumbers(l, 4);
  ASSERT_EQ(total.size(), 4u) << ss.str();
  EXPECT_NEAR(total[0], t.closing, 0.001);
  EXPECT_NEAR(total[1], t.charged, 0.001);
  EXPECT_NEAR(total[2], t.wear_closing, 0.001);
  EXPECT_NEAR(total[3], t.closing - t.wear_closing, 0.001);
}

}  // namespace
}  // namespace velt::reports_test
