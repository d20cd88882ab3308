// The text editor through the headless console: its window, status line and
// keys, word wrap, import and export of files, printing.
#include "ui/editor/ed.h"

#include <sys/stat.h>

#include "editor_fixture.h"
#include "runtime/console/key_codes.h"
#include "runtime/platform/file_io.h"
#include "runtime/widgets/get_read.h"
#include "tests/support/faulty_files.h"
#include "ui/hooks/feature_hooks.h"

namespace velt {
namespace {

// The card's window on an 80x25 screen: Y_SRM-5..Y_SRM+5, X_SRM-25..X_SRM+25.
constexpr int kY1 = 7, kX1 = 14, kY2 = 17, kX2 = 64;
// kBlock is unsigned, while the characters of a std::string are plain char. Where char is signed
// the cell reads as -37 and would never equal 219, so the comparisons use this converted value.
constexpr char kBlockCh = static_cast<char>(kBlock);

std::string C8(std::string_view utf8) { return Utf8ToCp866(utf8); }

class EdTest : public EditorTest {
 protected:
  // Returns only when a queued key leaves the editor, so the whole script, with its checkpoints
  // and the final Esc, has to be queued before the call.
  std::string Edit(const std::string& text) { return ED(*ctx, kY1, kX1, kY2, kX2, text); }
  // The file-name box: a new name typed over the proposed one, then Enter.
  void Name(std::string_view utf8) {
    Type(utf8);
    Keys({key::kEnter});
  }
};

std::string Lines(int n) {
  std::string t;
  for (int i = 1; i <= n; ++i) t += (i > 1 ? "\r\n" : "") + ("line " + std::to_string(i));
  return t;
}

TEST_F(EdTest, WindowLegendIndicatorsAndStatusLine) {
  FillScreen();
  const ColorPairs cmenu = ParseColor(kCmenu);
  Stage([&] {
    // The frame includes its corners, so the text area is one cell smaller on each side: rows 8 to
    // 16 and columns 15 to 63.
    EXPECT_EQ(Text(kY1, kX1, 1)[0], kBlockCh);
    EXPECT_EQ(Text(kY2, kX2, 1)[0], kBlockCh);
    EXPECT_EQ(Attr(kY1 + 1, kX2 + 1), 0x07) << "shadow";
    EXPECT_EQ(Attr(kY2 + 1, kX1 + 2), 0x07) << "shadow";
    EXPECT_EQ(U(kY2, kX1 + 3, 45), "М Е Н Ю: F5Печать F6Импоpт F7Экспоpт ESCВыход");
    EXPECT_EQ(Attr(kY2, kX1 + 3), Std(kCl));
    // "М Е Н Ю: " fills 9 cells from kX1 + 3, which puts F5 at kX1 + 12 and its label two cells
    // further on.
    EXPECT_EQ(Attr(kY2, kX1 + 12), cmenu.unselected) << "F5 in the key colour";
    EXPECT_EQ(Attr(kY2, kX1 + 14), cmenu.standard) << "its label";
    // Overwrite mode, no scroll mode, no word wrap.
    EXPECT_EQ(Text(kY1, kX2 - 19, 3), std::string(3, kBlockCh));
    EXPECT_EQ(U(kY1 + 1, kX1 + 1, 7), "line 1 ");
    EXPECT_EQ(Attr(kY1 + 1, kX1 + 1), Std(kCinp));
    EXPECT_EQ(screen->cursor_shape(), 1);
  });
  Keys({key::kIns});
  // Three neighbouring cells show the modes: insert first, scroll in the middle, word wrap last. A
  // mode that is off leaves the frame character in its cell.
  Stage([&] { EXPECT_EQ(Text(kY1, kX2 - 19, 3), "I" + std::string(2, kBlockCh)); });
  // Eleven steps down reach the last of the twelve lines. The window has only nine text rows, so
  // the text must have scrolled by then.
  for (int i = 0; i < 11; ++i) Keys({key::kDown});
  for (int i = 0; i < 5; ++i) Keys({key::kRight});
  Idle();
  Stage([&] {
    EXPECT_EQ(U(kY1, kX2 - 15, 6), "К[005]");
    EXPECT_EQ(U(kY1, kX2 - 8, 6), "Л[012]");
    EXPECT_EQ(Attr(kY1, kX2 - 15), Std(kCl));
    EXPECT_EQ(Text(kY1, kX2 - 9, 1)[0], kBlockCh) << "the frame between them";
  });
  Keys({'X', key::kEsc});
  const std::string saved_color = con().color().text;
  // The caller's cursor is hidden beforehand. The editor shows one of shape 1 while it runs, so
  // the check for 0 at the end proves that it was put back.
  con().SetCursor(0);
  std::string out = Edit(Lines(12));
  // Esc keeps the change (insert mode: X before "12").
  EXPECT_EQ(out, Lines(11) + "\r\nline X12");
  EXPECT_EQ(Text(kY1, kX1, 1), ".") << "the screen underneath is back";
  EXPECT_EQ(con().color().text, saved_color);
  EXPECT_EQ(con().cursor(), 0);
  SetReadInsert(*ctx, false);
}

TEST_F(EdTest, EveryWayOutKeepsTheChanges) {
  for (int end : {key::kEsc, key::kCtrlW, key::kAltX}) {
    Keys({'Z', end});
    // Typing starts in overwrite mode at the first character, so Z replaces the "a"; insert mode
    // would give "Zabc".
    EXPECT_EQ(Edit("abc"), "Zbc") << end;
  }
}

TEST_F(EdTest, ShadowOnlyWhenTheWindowLeavesRoomForIt) {
  // A window that touches the bottom row or the last column gets no shadow at all, not even on the
  // side that still has room.
  struct Case {
    int y1, x1, y2, x2;
    bool shadow;
  } cases[] = {{kY1, kX1, kY2, kX2, true},
               {0, 0, 24, 79, false},
               {3, 3, 24, 50, false},
               {3, 3, 20, 79, false}};
  for (const Case& c : cases) {
    con().SetColor("g/n");  // 0x02 everywhere: a shadow would turn it 0x07
    for (int r = 0; r < kScreenRows; ++r) con().Write(r, 0, std::string(kScreenCols, '.'));
    // A cell the shadow covers (or would): below the frame, right of its left edge.
    const int r = std::min(c.y2 + 1, 24), col = std::min(c.x1 + 4, 79);
    const int rr = std::min(c.y1 + 3, 24), cc = std::min(c.x2 + 2, 79);
    Stage([&, c, r, col, rr, cc] {
      // With y2 at 24 the clamped probe lands on the window's own bottom row, whose colour says
      // nothing about a shadow, so it is left out. The same goes for x2 at 79 below.
      const bool bottom_shadow = c.y2 < 24 && Attr(r, col) == 0x07;
      const bool right_shadow = c.x2 < 79 && Attr(rr, cc) == 0x07;
      EXPECT_EQ(bottom_shadow || right_shadow, c.shadow)
          << c.y1 << "," << c.x1 << "," << c.y2 << "," << c.x2;
      EXPECT_EQ(Text(c.y1, c.x1, 1)[0], kBlockCh);
      EXPECT_EQ(Text(c.y2, c.x2, 1)[0], kBlockCh);
    });
    Keys({key::kEsc});
    ED(*ctx, c.y1, c.x1, c.y2, c.x2, "");
  }
}

TEST_F(EdTest, WordWrapOnF2BreaksLongLinesWithSoftBreaks) {
  Keys({key::kF2});
  Stage([&] { EXPECT_EQ(Text(kY1, kX2 - 17, 1), "W"); });
  std::string typed;
  for (int i = 0; i < 60; ++i) typed += "word ";  // 300 characters
  Type(typed);
  Keys({key::kF2});
  Stage([&] { EXPECT_EQ(Text(kY1, kX2 - 17, 1)[0], kBlockCh); });
  Keys({key::kEsc});
  const std::string out = Edit("");
  // A soft break is the byte 0x8D followed by LF, as against the CR LF of a line the user ended.
  const std::size_t soft = out.find("\x8D\n");
  ASSERT_NE(soft, std::string::npos) << out;
  // The 300 characters typed do not fit the limit of 255, so at least one break is certain.
  EXPECT_LE(soft, 255u);
  // Cutting out the two bytes of the first break must give back exactly what was typed, which also
  // proves that there was no second break and that the blank before it was kept.
  EXPECT_EQ(out.substr(0, soft) + out.substr(soft + 2), typed) << "nothing lost at the break";

  // Without word wrap the same line stays one line.
  Type(typed);
  Keys({key::kEsc});
  EXPECT_EQ(Edit(""), typed);
}

TEST_F(EdTest, ImportReplacesTheTextWithACp866FileAsItIs) {
  // The soft break is added outside C8 because 0x8D is a raw CP866 byte and not valid UTF-8 to
  // convert.
  const std::string file = C8("Первая строка\r\nвторая ") + "\x8D\n" + C8("строка\r\nтретья");
  WriteFile("note.txt", file);
  Keys({key::kF6});
  Stage([&] {
    EXPECT_EQ(U(11, 30, 18), " И М Я  Ф А Й Л А ");
    EXPECT_EQ(Text(12, 19, 4), "*.* ");
  });
  Name("NOTE.TXT");  // found whatever the case
  Stage([&] {
    EXPECT_EQ(U(9, 34, 9), " Ф А Й Л ");
    EXPECT_EQ(U(11, 32, 14), "Импоpтиpовать?");
  });
  Keys({key::kEnter});  // Да
  Stage([&] {
    EXPECT_EQ(U(kY1 + 1, kX1 + 1, 13), "Первая строка");
    // A soft break starts a new row on the screen just as CR LF does, so "строка" stands in the
    // third row.
    EXPECT_EQ(U(kY1 + 2, kX1 + 1, 7), "вторая ");
    EXPECT_EQ(U(kY1 + 3, kX1 + 1, 6), "строка");
  });
  Keys({key::kEsc});
  // The soft break must survive the import too: the returned text equals the file byte for byte,
  // with nothing of the old text left.
  EXPECT_EQ(Edit("старый текст"), file);
}

TEST_F(EdTest, ImportAnswerNoOrAMissingFileKeepsTheText) {
  WriteFile("note.txt", "new");
  // Нет to the question.
  Keys({key::kF6});
  Name("note.txt");
  // Right moves from "Да" to "Нет" and Enter takes it; the Esc after that already belongs to the
  // editor.
  Keys({key::kRight, key::kEnter, key::kEsc});
  EXPECT_EQ(Edit("old"), "old");
  // A name that is not a file asks nothing: the next key is typed.
  Keys({key::kF6});
  Name("missing.txt");
  Keys({'Q', key::kEsc});
  // The Q overwrites the "o". Had a question been open, it would have taken the key instead and
  // the text would have stayed "old".
  EXPECT_EQ(Edit("old"), "Qld");
}

TEST_F(EdTest, ExportThenImportGivesTheSameText) {
  const std::string text = C8("Инвентарь: станок\r\nдлинная ") + "\x8D\n" + C8("строка\r\nконец");
  Keys({key::kF7});
  Name("out.txt");
  Stage([&] { EXPECT_EQ(U(11, 31, 15), "Экспоpтиpовать?"); });
  Keys({key::kEnter});
  Stage([&] {
    EXPECT_EQ(U(9, 29, 19), " К О Д И Р О В К А ");
    EXPECT_EQ(Text(13, 31, 7), " CP866 ");
    EXPECT_EQ(Attr(13, 31), Enh(kCfr)) << "CP866 first";
    EXPECT_EQ(Text(13, 40, 7), " UTF-8 ");
  });
  Keys({key::kEnter, key::kEsc});
  EXPECT_EQ(Edit(text), text);
  // CP866 export writes the text as it is, soft break included, so importing it into an empty
  // editor below gives back the same bytes.
  EXPECT_EQ(ReadFile("out.txt"), text);

  Keys({key::kF6});
  Name("out.txt");
  Keys({key::kEnter, key::kEsc});
  EXPECT_EQ(Edit(""), text);
}

TEST_F(EdTest, ExportInUtf8ForOtherEditors) {
  const std::string text = C8("Инвентарь: станок\r\nдлинная ") + "\x8D\n" + C8("строка\r\nконец");
  Keys({key::kF7});
  Name("out.txt");
  Keys({key::kEnter, 'U', key::kEsc});  // the answer by its first letter
  EXPECT_EQ(Edit(text), text);
  // For UTF-8 the soft break is dropped, which joins the wrapped paragraph, and each CR LF becomes
  // a single LF.
  EXPECT_EQ(ReadFile("out.txt"), "Инвентарь: станок\nдлинная строка\nконец");
  // Read back, it is the same text with the wrapped paragraph joined.
  Keys({key::kF6});
  Name("out.txt");
  // The keys are the same as for a CP866 file: no question about the encoding comes up, so the
  // import has to tell it from the contents.
  Keys({key::kEnter, key::kEsc});
  // The trip through UTF-8 is not exact: LF turns back into CR LF, but the soft break does not
  // return.
  EXPECT_EQ(Edit(""), C8("Инвентарь: станок\r\nдлинная строка\r\nконец"));
}

TEST_F(EdTest, AnUnwritableNameIsReportedAndTheTextIsKept) {
  std::filesystem::create_directories(dir / "sub");
  WriteFile("ro.txt", "old contents");
  ::chmod(Path("ro.txt").c_str(), 0444);
  const bool root = ::geteuid() == 0;  // root writes anything: that case is skipped
  struct Case {
    const char* name;
    const char* reason;
  } cases[] = {
      {"nodir/out.txt", "нет такого каталога"}, {"sub", "это каталог"}, {"ro.txt", "нет доступа"}};
  for (const Case& c : cases) {
    if (root && std::string(c.name) == "ro.txt") continue;
    const std::string line = "Файл не записан: " + std::string(c.name) + ", " + c.reason;
    // The cursor is moved to the third letter of the second line before the export, so that the Z
    // typed afterwards shows whether the failure left it there: "вторая" becomes "втZрая".
    Keys({key::kDown, key::kRight, key::kRight, key::kF7});
    Name(c.name);
    Keys({key::kEnter, key::kEnter});  // Да, CP866
    Stage([&, line] {
      EXPECT_NE(GridRowUtf8(con().cells(), 12).find(line), std::string::npos)
          << GridRowUtf8(con().cells(), 12);
    });
    Keys({' '});             // the message goes with any key
    Keys({'Z', key::kEsc});  // editing goes on where it was
    // The returned text holds the one typed Z and nothing else, so the space that closed the
    // message did not reach the text.
    EXPECT_EQ(Edit(C8("первая\r\nвторая")), C8("первая\r\nвтZрая")) << c.name;
  }
  EXPECT_EQ(ReadFile("ro.txt"), "old contents");
  // A failed export must not create the directory that its name asks for.
  EXPECT_FALSE(std::filesystem::exists(dir / "nodir"));
}

TEST_F(EdTest, ADiskFullOrAReadFaultIsReportedAndNothingIsLost) {
  // Written before the faults are put in place, so that preparing the file does not meet them.
  WriteFile("out.txt", "old contents");
  FaultyFiles faults;
  // Declared after faults, so it is destroyed first and file access never goes through an object
  // that is already gone.
  fs::ScopedFileIo use(faults);
  faults.DiskFullAt(1, 1);  // one byte of the three goes out
  Keys({key::kF7});
  Name("out.txt");
  Keys({key::kEnter, key::kEnter});
  Stage([&] {
    EXPECT_NE(GridRowUtf8(con().cells(), 12).find("Файл не записан: out.txt, нет места на диске"),
              std::string::npos)
        << GridRowUtf8(con().cells(), 12);
  });
  Keys({' ', 'Z', key::kEsc});
  EXPECT_EQ(Edit("abc"), "Zbc");
  EXPECT_EQ(ReadFile("out.txt"), "old contents") << "the old file is whole";
  // The one entry left is out.txt itself.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1)
      << "no temporary file left behind";

  // The file exists, so the import still asks its question; the fault strikes the first read after
  // Enter.
  faults.FailAt(fs::FileOp::kRead, 1, EIO);
  Keys({key::kF6});
  Name("out.txt");
  Keys({key::kEnter});
  Stage([&] {
    EXPECT_NE(GridRowUtf8(con().cells(), 12).find("Файл не прочитан: out.txt, ошибка ввода-вывода"),
              std::string::npos)
        << GridRowUtf8(con().cells(), 12);
  });
  Keys({' ', key::kEsc});
  // The text stays whole because the import failed before it could replace anything.
  EXPECT_EQ(Edit("abc"), "abc");
}

TEST_F(EdTest, ExportWithTheNameCancelledStillAsksAndWritesNothing) {
  Keys({key::kF7, key::kEsc});
  Stage([&] { EXPECT_EQ(U(11, 31, 15), "Экспоpтиpовать?"); });
  // Enter says yes to the question although there is no name. No encoding box follows, so the Esc
  // after it leaves the editor.
  Keys({key::kEnter, key::kEsc});
  EXPECT_EQ(Edit("text"), "text");
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST_F(EdTest, PrintWithoutThePrintEngineSaysSo) {
  Keys({key::kF5});
  Stage([&] {
    EXPECT_NE(GridRowUtf8(con().cells(), 12).find("Печать из редактора не подключена"),
              std::string::npos);
  });
  Keys({' ', 'Z', key::kEsc});
  EXPECT_EQ(Edit("abc"), "Zbc");
}

TEST_F(EdTest, PrintGoesThroughThePrintEngineWithSoftBreaksAsLineEnds) {
  std::vector<std::string> printed;
  // The hook reads this by reference, so changing it between the two runs changes the answer
  // without setting the hook again.
  bool answer = false;
  int asked = 0;
  FeatureHooks& h = Hooks(*ctx);
  h.ques_print = [&](Context&) {
    ++asked;
    return answer;
  };
  h.mprints = [&](Context&, std::string_view t) {
    printed.emplace_back(t);
    return true;
  };
  const std::string text = "one \x8D\ntwo\r\nthree";
  Keys({key::kF5, key::kEsc});
  EXPECT_EQ(Edit(text), text);
  EXPECT_TRUE(printed.empty()) << "answered no";
  answer = true;
  Keys({key::kF5, 'Z', key::kEsc});
  // The editor's own text keeps its soft break; only the copy handed to the printer has it
  // replaced by CR LF.
  EXPECT_EQ(Edit(text), "Zne \x8D\ntwo\r\nthree");
  EXPECT_EQ(asked, 2);
  // The printed text begins with "one" and not "Zne": it is the text as it stood at F5, before the
  // Z was typed.
  EXPECT_EQ(printed, std::vector<std::string>{"one \r\ntwo\r\nthree"});
}

}  // namespace
}  // namespace velt
