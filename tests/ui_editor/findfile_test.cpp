// The file-name box with its pick list, and the text files of import and
// export: which bytes are taken for UTF-8, the conversions both ways.
#include "ui/editor/findfile.h"

#include "editor_fixture.h"
#include "runtime/console/key_codes.h"
#include "ui/editor/text_file.h"

namespace velt {
namespace {

class FindFileTest : public EditorTest {
 protected:
  FindFileTest() {
    for (const char* f : {"b.txt", "a.txt", "c.dat", ".hidden.txt"}) WriteFile(f, "x");
    std::filesystem::create_directories(dir / "d.txt");
    std::filesystem::create_directories(dir / "sub");
    WriteFile("sub/in.txt", "x");
  }
  std::string Find(std::string_view proposed = "*.*") { return FINDFILE(*ctx, proposed); }
};

TEST_F(FindFileTest, APatternListsTheMatchingOrdinaryFiles) {
  FillScreen();
  Type("*.txt");
  Keys({key::kEnter});
  Stage([&] {
    // The list box X_SRM-7..X_SRM+6, the names from row Y_SRM-9, column X_SRM-6.
    EXPECT_EQ(Text(2, 32, 1)[0], static_cast<char>(kBlock));
    EXPECT_EQ(Text(3, 33, 12), "a.txt       ");
    EXPECT_EQ(Attr(3, 33), Enh(kCfr));
    EXPECT_EQ(Text(4, 33, 12), "b.txt       ");
    EXPECT_EQ(Text(5, 33, 12), std::string(12, ' ')) << "no directory, no hidden file";
  });
  Keys({key::kDown, key::kEnter});
  const std::string color = con().color().text;
  EXPECT_EQ(Find(), "b.txt");
  EXPECT_EQ(Text(12, 19, 5), ".....") << "the screen is restored";
  EXPECT_EQ(con().color().text, color);
}

TEST_F(FindFileTest, NamesAsTypedEscAndPatternsInADirectory) {
  struct Case {
    std::vector<int> keys;
    const char* want;
  } cases[] = {
      {{'n', 'e', 'w', '.', 't', 'x', 't', key::kEnter}, "new.txt"},  // unchecked
      {{key::kEsc}, ""},
      {{'*', '.', 't', 'x', 't', key::kEnter, key::kEsc}, ""},  // Esc in the list
      {{'s', 'u', 'b', '/', '*', key::kEnter, key::kEnter}, "sub/in.txt"},
      {{key::kEnter, key::kEnd, key::kEnter}, "c.dat"},  // "*.*" as proposed; End: the last
  };
  for (const Case& c : cases) {
    Keys(c.keys);
    EXPECT_EQ(Find(), c.want);
  }
}

TEST_F(FindFileTest, APatternMatchingNothingSaysSo) {
  Type("*.zzz");
  Keys({key::kEnter});
  Stage([&] {
    EXPECT_NE(GridRowUtf8(con().cells(), 12).find("Нет файлов *.zzz"), std::string::npos);
  });
  Keys({' '});
  EXPECT_EQ(Find(), "");
}

TEST(TextFiles, WhatIsTakenForUtf8) {
  struct Case {
    std::string bytes;
    bool utf8;
  } cases[] = {
      {"plain ASCII\r\n", false},
      {"Привет, мир\n", true},
      {"\xEF\xBB\xBF"
       "Ёлка",
       true},
      {Utf8ToCp866("Привет"), false},
      // CP866 "раз" happens to be a valid UTF-8 sequence, of a non-Cyrillic letter.
      {Utf8ToCp866("раз"), false},
      {Utf8ToCp866("вторая ") + "\x8D\n", false},
      {"日本", false},  // UTF-8, but nothing of it has a CP866 code
  };
  for (const Case& c : cases) EXPECT_EQ(LooksLikeUtf8Text(c.bytes), c.utf8) << c.bytes;
}

TEST(TextFiles, ConversionsBothWays) {
  const std::string text = Utf8ToCp866("Один ") + "\x8D\n" + Utf8ToCp866("абзац\r\nдва\tтаб");
  EXPECT_EQ(EditorTextToUtf8(text), "Один абзац\nдва\tтаб");
  EXPECT_EQ(Utf8ToEditorText("Один абзац\nдва\r\nтри\n"),
            Utf8ToCp866("Один абзац\r\nдва\r\nтри\r\n"));
  // A capital Н at a line end (0x8D in CP866) stays a letter with a hard break.
  EXPECT_EQ(Utf8ToEditorText("ОН\n"), Utf8ToCp866("ОН") + "\r\n");
}

}  // namespace
}  // namespace velt
