// The character set of a spreadsheet's CSV told by its bytes, and the cells
// turned into CP866 with every byte that cannot be taken named.
#include <gtest/gtest.h>

#include "runtime/platform/cp866.h"
#include "tools/import/text_encoding.h"

namespace velt::tools {
namespace {

// "Станок токарный; Ёлка" in each set, as the spreadsheets save it.
const std::string kUtf8 = "Станок токарный; Ёлка";
// Spelled as byte escapes because a plain literal, like kUtf8, would hold two bytes for each
// Cyrillic letter instead of one.
const std::string k1251 = "\xD1\xF2\xE0\xED\xEE\xEA \xF2\xEE\xEA\xE0\xF0\xED\xFB\xE9; \xA8\xEB\xEA\xE0";
// A function, not a global: the conversion's table is itself a global of another file.
std::string Cp866Sample() { return Utf8ToCp866(kUtf8); }

TEST(TextEncoding, TheSetIsToldByTheBytes) {
  const std::string k866 = Cp866Sample();
  struct Case {
    const char* what;
    std::string bytes;
    bool ok;
    Encoding encoding;
    // Length in bytes of the mark at the start: 3 for the marked UTF-8 case, 0 where there is
    // none.
    std::size_t bom;
  };
  // Plain ASCII reads the same in all three sets and is expected as UTF-8. One stray 0xFF must not
  // turn a UTF-8 text into another set. The strings with embedded NULs carry an explicit length (2
  // + 4 = 6 bytes for UTF-16), since a bare literal would end at the first NUL.
  const Case cases[] = {
      {"ASCII", "NUMBER,NAME\n1,Desk\n", true, Encoding::kUtf8, 0},
      {"UTF-8", "1," + kUtf8 + "\n", true, Encoding::kUtf8, 0},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" "1," + kUtf8, true, Encoding::kUtf8, 3},
      {"UTF-8 with one broken byte", "1," + kUtf8 + "\xFF" + kUtf8, true, Encoding::kUtf8, 0},
      {"Windows-1251", "1;" + k1251 + "\n2;\xC1\xEE\xEB\xF2 \xAB\xEC\xE5\xF2\xF0\xE8\xF7\xE5\xF1\xEA\xE8\xE9\xBB", true,
       Encoding::kWindows1251, 0},
      {"CP866", "1;" + k866 + "\n", true, Encoding::kCp866, 0},
      {"UTF-16", std::string("\xFF\xFE" "N\0U\0", 6), false, Encoding::kUtf8, 0},
      {"a workbook", std::string("PK\x03\x04\x14\0\x06\0", 8) + "[Content_Types].xml", false, Encoding::kUtf8, 0},
      {"neither: box drawing and symbols", "1,\xB0\xB1\xB2\xB3\xB4\xBA\xBC\xBD\xBE\xBF\n", false, Encoding::kUtf8, 0},
  };
  for (const Case& c : cases) {
    const EncodingGuess g = DetectEncoding(c.bytes);
    EXPECT_EQ(g.ok, c.ok) << c.what;
    // A refusal must give a reason; its encoding and mark length are not compared, so those
    // columns mean nothing in the refused rows.
    if (!c.ok) {
      EXPECT_NE(g.why, "") << c.what;
      continue;
    }
    EXPECT_EQ(g.encoding, c.encoding) << c.what;
    EXPECT_EQ(g.bom, c.bom) << c.what;
  }
}

TEST(TextEncoding, CellsBecomeCp866AndABadByteIsNamed) {
  const std::string k866 = Cp866Sample();
  struct Case {
    const char* what;
    std::string in;
    Encoding encoding;
    bool ok;
    std::string out;   // ok: CP866
    // Counted in bytes of the input, not in characters: in "цена 5€" four letters of two bytes, a
    // space and a digit put the euro sign at 10.
    std::size_t at;    // !ok: offset of the byte
    const char* why;   // !ok: part of the reason
  };
  // Characters CP866 lacks are replaced where a plain equivalent exists: guillemets become
  // straight quotes, the long dash a hyphen, thin spaces ordinary ones. The euro sign has none and
  // fails. A NUL is refused even when the input is already CP866. Some literals are split, as in
  // "\x80" "c", because a hex escape would otherwise swallow the following letter as another
  // digit.
  const Case cases[] = {
      {"UTF-8", kUtf8, Encoding::kUtf8, true, k866, 0, ""},
      {"Windows-1251", k1251, Encoding::kWindows1251, true, k866, 0, ""},
      {"CP866 as it is", k866, Encoding::kCp866, true, k866, 0, ""},
      {"typographic quotes and dashes", "«Станок» — №5", Encoding::kUtf8, true, Utf8ToCp866("\"Станок\" - №5"), 0, ""},
      {"thin spaces between digits", "1\u202F234\u2009567", Encoding::kUtf8, true, "1 234 567", 0, ""},
      {"1251 quotes", "\xAB\xD1\xF2\xEE\xEB\xBB", Encoding::kWindows1251, true, Utf8ToCp866("\"Стол\""), 0, ""},
      {"invalid UTF-8", "Ст\xD0", Encoding::kUtf8, false, "", 4, "UTF-8"},
      {"a lone continuation byte", "ab\x80" "c", Encoding::kUtf8, false, "", 2, "UTF-8"},
      {"NUL", std::string("ab\0c", 4), Encoding::kUtf8, false, "", 2, "NUL"},
      {"NUL in CP866", std::string("\x8F\0", 2), Encoding::kCp866, false, "", 1, "NUL"},
      {"a control byte", "a\x10" "b", Encoding::kWindows1251, false, "", 1, "управляющий"},
      {"no place in CP866", "цена 5€", Encoding::kUtf8, false, "", 10, "U+20AC"},
      {"the byte 1251 lacks", "a\x98", Encoding::kWindows1251, false, "", 1, "0x98"},
  };
  for (const Case& c : cases) {
    std::string out;
    // 99 lies beyond every expected offset (the largest is 10), so a failed conversion that does
    // not set the offset is caught.
    std::size_t at = 99;
    std::string why;
    const bool ok = ToCp866(c.in, c.encoding, &out, &at, &why);
    EXPECT_EQ(ok, c.ok) << c.what << ": " << why;
    // The output counts only after success, the offset and reason only after failure.
    if (c.ok) {
      EXPECT_EQ(out, c.out) << c.what;
    } else {
      EXPECT_EQ(at, c.at) << c.what;
      EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
    }
  }
}

TEST(TextEncoding, TheOptionNamesTheSet) {
  // Has no initial value, so each check reads it only after ParseEncodingName has returned true;
  // after the refused name it is not read at all.
  Encoding e;
  for (const char* n : {"utf-8", "UTF8"}) EXPECT_TRUE(ParseEncodingName(n, &e) && e == Encoding::kUtf8) << n;
  for (const char* n : {"windows-1251", "CP1251", "1251"})
    EXPECT_TRUE(ParseEncodingName(n, &e) && e == Encoding::kWindows1251) << n;
  for (const char* n : {"cp866", "866", "DOS"}) EXPECT_TRUE(ParseEncodingName(n, &e) && e == Encoding::kCp866) << n;
  EXPECT_FALSE(ParseEncodingName("koi8-r", &e));
}

}  // namespace
}  // namespace velt::tools
