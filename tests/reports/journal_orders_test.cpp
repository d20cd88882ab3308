// The journal orders built from the sample installation: the strips put back
// side by side, every column of every group compared with the tables.
#include "reports/journal_orders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/reports/installed_reports.h"
#include "tests/reports/report_figures.h"

namespace velt::reports_test {
namespace {

// Entries are asset, debit account, credit account, sum. Assets 4011, 3001 and 2002 debit account
// 1, while 4009 (against 47) and 3001 credit it, so the entry of 3001 gives account 1 a column on
// both sides of its own order. The two records of 4004 must add up in one cell: 123333.33 + 0.01 =
// 123333.34.
const std::vector<Entry> kMonth = {
    {4004, 20, 2, 123333.33}, {4004, 20, 2, 0.01},   {1001, 25, 2, 18450},
    {5001, 23, 2, 41589.17},  {4011, 1, 8, 50000.5}, {4009, 47, 1, 542700},
    {4009, 2, 47, 403000.64}, {6001, 87, 2, 100},    {3001, 1, 1, 10},
    {2002, 1, 99, 777},       {7002, 44, 2, 705.004}};

// Keeps empty pieces and the tail after the last separator: "a\f" cut at "\f" gives "a" and "".
// Even empty text yields one element, which is why callers may use back() and pop_back()
// unchecked.
std::vector<std::string> Split(const std::string& s, const std::string& sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t at; (at = s.find(sep, start)) != std::string::npos; start = at + sep.size())
    out.push_back(s.substr(start, at - start));
  out.push_back(s.substr(start));
  return out;
}

// Cuts blanks at both ends. Text of nothing but blanks returns early, before a length could be
// computed from npos. For " 47   " the first non-blank is at 1 and the last at 2, so 2 - 1 + 1 = 2
// characters are taken.
std::string Trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The strips (each ended by a form feed) put back beside each other.
std::vector<std::string> Unstrip(const std::string& cp866, std::size_t width) {
  std::vector<std::string> strips = Split(cp866, "\f");
  // The text must end in a form feed, which leaves an empty piece behind it; that piece is no
  // strip and is dropped.
  EXPECT_EQ(strips.back(), "");
  strips.pop_back();
  std::vector<std::string> lines;
  for (std::size_t k = 0; k < strips.size(); ++k) {
    std::vector<std::string> l = Split(strips[k], "\r\n");
    l.pop_back();  // after the last CR LF
    // The first strip fixes the number of lines; later strips are joined to them by index.
    if (k == 0) lines.resize(l.size());
    EXPECT_EQ(l.size(), lines.size()) << "every strip has one line per line of the text";
    for (std::size_t i = 0; i < l.size() && i < lines.size(); ++i) {
      EXPECT_LE(l[i].size(), width);
      // Pads up to the strip's left edge first, because a short piece in an earlier strip would
      // pull this one to the left: at width 80 the third strip (k = 2) starts at offset 160. Empty
      // pieces are skipped, so a line that ends in an early strip gains no trailing blanks.
      if (!l[i].empty()) lines[i].resize(k * width, ' ');
      lines[i] += l[i];
    }
  }
  return lines;
}

// One journal order: the account it is drawn up for, and whether that account grows by being
// credited or by being debited.
struct OrderCase {
  bool credit;
  double account;
};

// Recomputes the order cell by cell. A row runs: name, opening balance, increase columns, their
// total, decrease columns, their total, closing balance. The heading is checked before the rows,
// because the rows' amounts are found by position alone.
TEST(JournalOrders, ColumnsPerCorrespondingAccountAgreeWithTheTables) {
  for (const OrderCase oc : {OrderCase{false, 1}, OrderCase{true, 2}}) {
    for (int grouping : {1, 2}) {
      SCOPED_TRACE(std::string(oc.credit ? "ORDER2LPT1" : "ORDER1LPT1") +
                   (grouping == 1 ? " by division" : " by species"));
      InstalledReports inst(kMonth);
      if (grouping == 2) inst.answers.Add({key::kDown});
      // Enter answers the grouping; building the text asks no print question, and a surplus key
      // here would fail the test.
      inst.answers.Add({key::kEnter});
      const std::string text = BuildJournalOrder(inst.ctx(), oc.credit);
      inst.answers.ExpectAllUsed();
      EXPECT_TRUE(inst.errors.empty());
      // The width must be the one the order was cut at, or the pieces would be joined at wrong
      // offsets.
      std::vector<std::string> lines = Unstrip(text, 80);
      Sample s(inst.work(), inst.period(), grouping == 1 ? "division.dic" : "species.dic");
      const std::string field = grouping == 1 ? "DIVISION" : "SPECIES";
      const std::string open_field = oc.credit ? "KREDIT" : "DEBET";
      // T takes the asset, the debit account and the credit account, so the two kinds of order
      // swap the last two. For account 2, {4004, 20, 2, ...} is an increase in column 20 and
      // {4009, 2, 47, ...} a decrease in column 47.
      auto increase = [&](double n, double b) { return oc.credit ? s.T(n, b, oc.account) : s.T(n, oc.account, b); };
      auto decrease = [&](double n, double b) { return oc.credit ? s.T(n, oc.account, b) : s.T(n, b, oc.account); };
      // The columns: balance accounts whose month's sum is not zero.
      std::vector<double> inc_cols, dec_cols;
      // Columns follow the order of the balance table, since the printed ones are compared by
      // index. An account missing from that table gets no column, and its entries reach no total
      // either, because the totals are summed from the columns.
      for (const DbfRecord& b : s.balans) {
        double in = 0, out = 0;
        for (const DbfRecord& a : s.assets) {
          in += increase(a.Num("NUMBER"), b.Num("D1"));
          out += decrease(a.Num("NUMBER"), b.Num("D1"));
        }
        if (in != 0) inc_cols.push_back(b.Num("D1"));
        if (out != 0) dec_cols.push_back(b.Num("D1"));
      }
      // With no column on a side, that side's comparisons would run zero times and pass.
      ASSERT_FALSE(inc_cols.empty());
      ASSERT_FALSE(dec_cols.empty());
      const std::string utf8 = Cp866ToUtf8(text);
      EXPECT_NE(utf8.find("ВЕДОМОСТЬ-ОРДЕР ПО СЧЕТУ " + std::to_string(int(oc.account))),
                std::string::npos);
      // Heading line 3 names the accounts of the columns.
      std::size_t head3 = 0;
      while (head3 < lines.size() && Cp866ToUtf8(lines[head3]).find("начало") == std::string::npos) ++head3;
      ASSERT_LT(head3, lines.size());
      std::vector<std::string> heads = Split(lines[head3], "!");
      // Five cells do not depend on the columns: name, opening balance, two totals, closing
      // balance. One increase and two decrease columns make 8 cells, with the increase account in
      // cell 2 and the decrease accounts from cell 3 + 1 = 4.
      ASSERT_EQ(heads.size(), 5 + inc_cols.size() + dec_cols.size());
      for (std::size_t c = 0; c < inc_cols.size(); ++c)
        EXPECT_EQ(std::strtod(Trim(heads[2 + c]).c_str(), nullptr), inc_cols[c]);
      for (std::size_t c = 0; c < dec_cols.size(); ++c)
        EXPECT_EQ(std::strtod(Trim(heads[3 + inc_cols.size() + c]).c_str(), nullptr), dec_cols[c]);

      // Amounts without the name cell, hence 4 and not 5. With i increase and d decrease columns,
      // 0 is the opening balance, 1 + i the increase total, 2 + i + d the decrease total and 3 + i
      // + d the closing balance.
      std::vector<double> grand(4 + inc_cols.size() + dec_cols.size(), 0.0);
      std::size_t found = 0;
      for (const DbfRecord& g : s.groups) {
        // The group's line: its name, then the amounts between "!".
        const std::string name = g.raw.at("D2");
        std::vector<std::string> cells;
        // The name is compared as the table stores it, in CP866 like the lines, with "!" directly
        // behind it, so a name that merely begins a longer one does not match. No match leaves
        // `cells` empty and fails the size check.
        for (const std::string& l : lines)
          if (l.rfind(name + "!", 0) == 0) cells = Split(l, "!");
        ASSERT_EQ(cells.size(), grand.size() + 1) << Cp866ToUtf8(name);
        ++found;
        std::vector<double> want(grand.size(), 0.0);
        for (const DbfRecord* a : s.AssetsOf(g, field)) {
          double n = a->Num("NUMBER");
          want[0] += a->Num(open_field);
          for (std::size_t c = 0; c < inc_cols.size(); ++c) want[1 + c] += increase(n, inc_cols[c]);
          for (std::size_t c = 0; c < dec_cols.size(); ++c) want[2 + inc_cols.size() + c] += decrease(n, dec_cols[c]);
        }
        for (std::size_t c = 0; c < inc_cols.size(); ++c) want[1 + inc_cols.size()] += want[1 + c];
        for (std::size_t c = 0; c < dec_cols.size(); ++c)
          want[2 + inc_cols.size() + dec_cols.size()] += want[2 + inc_cols.size() + c];
        want.back() = want[0] + want[1 + inc_cols.size()] - want[2 + inc_cols.size() + dec_cols.size()];
        for (std::size_t k = 0; k < want.size(); ++k) {
          std::string cell = Trim(cells[k + 1]);
          // A blank cell counts as zero.
          EXPECT_NEAR(cell.empty() ? 0 : std::strtod(cell.c_str(), nullptr), R2(want[k]), 0.001)
              << Cp866ToUtf8(name) << " column " << k;
          // Grand totals add the unrounded amounts and are rounded once at the end, unlike the
          // grouped reports, whose grand total adds rounded footings.
          grand[k] += want[k];
        }
      }
      EXPECT_EQ(found, s.groups.size());
      std::vector<std::string> total;
      // The label fills the 20 characters of the name column: 7 blanks, 5 letters, 8 blanks.
      for (const std::string& l : lines)
        if (Cp866ToUtf8(l).rfind("       ИТОГО        !", 0) == 0) total = Split(l, "!");
      ASSERT_EQ(total.size(), grand.size() + 1);
      for (std::size_t k = 0; k < grand.size(); ++k)
        EXPECT_NEAR(std::strtod(Trim(total[k + 1]).c_str(), nullptr), R2(grand[k]), 0.001) << "total " << k;
    }
  }
}

// Narrows the last field of a table (FORMAT, the last field of "config.vlt")
// to `width`, keeping the last `width` bytes of its stored value.
void NarrowLastField(const std::string& path, int width) {
  std::ifstream in(path, std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  // The cast keeps bytes from 0x80 up positive where char is signed.
  auto byte = [&](std::size_t at) -> std::size_t { return static_cast<unsigned char>(b[at]); };
  // DBF header numbers are little-endian. Just the low two bytes of the record count are read,
  // enough for 65535 records.
  const std::size_t count = byte(4) | byte(5) << 8, head = byte(8) | byte(9) << 8;
  const std::size_t rec = byte(10) | byte(11) << 8;
  // Field descriptors are 32 bytes each, start at offset 32 and end with 0x0D; the walk stops at
  // the descriptor followed by that byte. Three fields would give 96. Byte 16 of a descriptor is
  // the field's width.
  std::size_t last = 32;
  while (b[last + 32] != '\x0D') last += 32;
  const std::size_t old_width = byte(last + 16), w = static_cast<std::size_t>(width);
  std::string out = b.substr(0, head);
  out[last + 16] = static_cast<char>(w);
  const std::size_t new_rec = rec - old_width + w;
  out[10] = static_cast<char>(new_rec & 0xFF);
  out[11] = static_cast<char>(new_rec >> 8);
  for (std::size_t r = 0; r < count; ++r) {
    // Copies the record up to the last field, then that field's last w bytes. With a record of
    // 100, narrowing 12 to 10 copies bytes 0-87 and 90-99, 98 in all, which equals new_rec. The
    // width must not exceed the old one.
    const std::size_t at = head + r * rec;
    out += b.substr(at, rec - old_width) + b.substr(at + rec - w, w);
  }
  out += '\x1A';
  std::ofstream(path, std::ios::binary | std::ios::trunc) << out;
}

// The order shown in the editor: F5 prints what the editor holds, Esc leaves.
TEST(JournalOrders, PreviewInTheEditorPrintsWithF5) {
  std::string built;
  {
    // The reference text comes from an installation of its own, closed before the one under test
    // starts.
    InstalledReports inst(kMonth);
    inst.answers.Add({key::kDown, key::kEnter});
    built = BuildJournalOrder(inst.ctx(), true);
  }
  InstalledReports inst(kMonth);
  std::string shown;
  int waits = 0;
  // Replaces the fixture's scripted answers. The screen is taken at the third wait, after the
  // grouping is chosen and before F5 is handed over, when the editor is showing. Once the five
  // keys are spent, Esc lets the dialogs unwind.
  inst.screen().set_on_exhausted([&] {
    static const int keys[] = {key::kDown, key::kEnter, key::kF5, key::kEnter, key::kEsc};
    if (waits == 2) shown = inst.screen().ScreenUtf8();
    return waits < 5 ? keys[waits++] : key::kEsc;
  });
  ORDER2LPT1(inst.ctx());
  EXPECT_EQ(waits, 5) << "every scripted key was read";
  EXPECT_NE(shown.find("ВЕДОМОСТЬ-ОРДЕР ПО СЧЕТУ 2"), std::string::npos) << shown;
  EXPECT_NE(shown.find("F5"), std::string::npos) << "the editor's key legend";
  const std::string printed = inst.Printed();
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printed, built) << "the editor prints the order as it was built";
  // This text shows that Down really chose the grouping by species.
  EXPECT_NE(Cp866ToUtf8(printed).find("по видам основных средств"), std::string::npos);
  EXPECT_EQ(inst.ctx().areas().area(1).FilterText(), "");
  EXPECT_FALSE(inst.ctx().areas().area(2).used());
}

// At the widths the fixed heading texts were drawn for (name 20, amounts
// 14) the headings are exactly those texts.
TEST(JournalOrders, HeadingsAtTheirOwnWidths) {
  // Accounts are given as six characters, the way the heading receives them. A caption spans its
  // columns and the bars between them: two columns of 14 make 14 + 1 + 14 = 29 characters. A side
  // without accounts keeps just its total column.
  struct Case {
    bool credit;
    std::vector<std::string> inc, dec;
    std::vector<std::string> lines;
  } cases[] = {
      {false, {}, {},
       {"    Hаименование    !    Сальдо    !    Итого     !    Итого     !    Сальдо    ",
        "                    !      на      !    приход    !    расход    !      на      ",
        "                    !    начало    !              !              !    конец      "}},
      {false, {"  8   "}, {" 47   ", " 10.01"},
       {"    Hаименование    !    Сальдо    !    Приход    !    Итого     !           Расход            !    Итого     !    Сальдо    ",
        "                    !      на      !--------------!    приход    !-----------------------------!    расход    !      на      ",
        "                    !    начало    !       8      !              !      47      !      10.01   !              !    конец      "}},
      {true, {" 20   "}, {" 47   "},
       {"    Hаименование    !    Износ     !  Hачислено   !    Итого     !   Списано    !    Итого     !    Износ     ",
        "                    !      на      !--------------!  начислено   !--------------!   списано    !      на      ",
        "                    !    начало    !      20      !    износ     !      47      !    износ     !    конец      "}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> inc, dec;
    for (const std::string& a : c.inc) inc.push_back(Cp(a));
    for (const std::string& a : c.dec) dec.push_back(Cp(a));
    std::string want;
    for (const std::string& l : c.lines) want += Cp(l) + "\r\n";
    EXPECT_EQ(Cp866ToUtf8(JournalOrderHeading(c.credit, 20, 14, inc, dec)), Cp866ToUtf8(want));
  }
}

// With no entries added the order shrinks to the name and four amounts: opening balance, two
// totals, closing balance.
TEST(JournalOrders, MonthWithoutTurnoversHasNoAccountColumns) {
  InstalledReports inst;
  inst.SetConfig("IS_LIST", Value::Bool(false));
  // A line this wide lets the table come out unstripped, so its lines can be read directly.
  inst.SetConfig("LEN_LPT1", Value::Num(200, 3, 0));
  inst.answers.Add({key::kEnter});
  std::vector<std::string> lines = PrintedLines(BuildJournalOrder(inst.ctx(), false));
  inst.answers.ExpectAllUsed();
  std::size_t rule = 0;
  while (rule < lines.size() && lines[rule].find("---") == std::string::npos) ++rule;
  // Counted from the upper rule: three heading lines at +1 to +3, then the first table row at +5.
  ASSERT_LT(rule + 5, lines.size());
  const std::size_t len_sum = static_cast<std::size_t>(inst.ctx().vars().Find("LEN_SUM")->num());
  // The name takes 20 characters and the four amounts LEN_SUM each, plus a bar before each: with
  // LEN_SUM 14 that is 20 + 4 * 15 = 80.
  EXPECT_EQ(lines[rule], std::string(20 + 4 * (len_sum + 1), '-'));
  EXPECT_NE(lines[rule + 2].find("приход"), std::string::npos);
  EXPECT_NE(lines[rule + 2].find("расход"), std::string::npos);
  // Every heading line has its column separators where the table has them.
  auto bars = [](const std::string& utf8) {
    // Offsets are taken in CP866, where a character is one byte; in UTF-8 the Cyrillic letters
    // would shift the bars.
    std::string cp = Utf8ToCp866(utf8);
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < cp.size(); ++i)
      if (cp[i] == '!') at.push_back(i);
    return at;
  };
  const std::vector<std::size_t> table = bars(lines[rule + 5]);
  ASSERT_EQ(table.size(), 4u);
  for (int h = 1; h <= 3; ++h) EXPECT_EQ(bars(lines[rule + h]), table) << lines[rule + h];
}

// An amount too wide for the amount format (here FORMAT narrowed to N(10,2),
// under the cost of the sample buildings) prints as asterisks in its column;
// nothing goes to the error handler and the order is printed to its end.
TEST(JournalOrders, AnAmountTooWideForTheFormatPrintsAsAsterisks) {
  // The file is narrowed before the program starts, because LEN_SUM is set from it at the start;
  // the check below confirms that the new width was taken.
  InstalledReports inst(kMonth, [](const std::string& work) {
    NarrowLastField(work + "/config.vlt", 10);
  });
  ASSERT_EQ(inst.ctx().vars().Find("LEN_SUM")->num(), 10);
  inst.SetConfig("IS_LIST", Value::Bool(false));
  inst.SetConfig("LEN_LPT1", Value::Num(200, 3, 0));
  inst.answers.Add({key::kEnter});
  std::vector<std::string> lines = PrintedLines(BuildJournalOrder(inst.ctx(), false));
  inst.answers.ExpectAllUsed();
  EXPECT_TRUE(inst.errors.empty()) << (inst.errors.empty() ? "" : inst.errors[0].description);
  std::size_t stars = 0, total = 0;
  for (const std::string& l : lines) {
    // Ten asterisks, the full width of the column, between two bars.
    if (l.find("!**********!") != std::string::npos) ++stars;
    if (l.rfind("       ИТОГО        !", 0) == 0) ++total;
  }
  EXPECT_GT(stars, 0u);
  EXPECT_EQ(total, 1u);  // the order went on to its grand total
}

}  // namespace
}  // namespace velt::reports_test
