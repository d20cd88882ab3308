// One small register saved as a Russian spreadsheet saves it: in UTF-8 with
// and without the byte-order mark, in Windows-1251 and in CP866; each lands
// with the same names. A file in none of them is refused with how to save
// it; bytes that cannot be taken are named with their line and column.
#include "import_fixture.h"

namespace velt::month_test {
namespace {

using tools::Encoding;
using tools::ImportResult;
using tools::ImportStatus;

// The header by card labels, a name with a quote and a "№".
const char kUtf8[] =
    "Инвентарный номер;Наименование;Подразделение;Балансовая стоимость\n"
    "20001;Станок «Токарь» №5;1;1500\n"
    "20002;Ёмкость;2;700\n";

std::string To1251(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += utf8[i++];
      continue;
    }
    const char32_t cp = c < 0xE0 ? ((c & 0x1F) << 6) | (utf8[i + 1] & 0x3F)
                                 : ((c & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F);
    i += c < 0xE0 ? 2 : 3;
    if (cp >= 0x410 && cp <= 0x44F) out += static_cast<char>(0xC0 + (cp - 0x410));
    else if (cp == 0x401) out += '\xA8';
    else if (cp == 0xAB) out += '\xAB';
    else if (cp == 0xBB) out += '\xBB';
    else if (cp == 0x2116) out += '\xB9';
    else ADD_FAILURE() << "no 1251 byte for U+" << std::hex << static_cast<unsigned>(cp);
  }
  return out;
}

TEST_F(ImportTest, EachSpreadsheetEncodingGivesTheSameRegister) {
  const auto before = Register(Open("velt.dbf"));
  const struct {
    const char* what;
    std::string bytes;
    Encoding encoding;
  } cases[] = {
      {"UTF-8", kUtf8, Encoding::kUtf8},
      {"UTF-8 with BOM", std::string("\xEF\xBB\xBF") + kUtf8, Encoding::kUtf8},
      {"Windows-1251", To1251(kUtf8), Encoding::kWindows1251},
      // CP866 has no guillemets: the plain quote stands for them.
      {"CP866", Utf8ToCp866("Инвентарный номер;Наименование;Подразделение;Балансовая стоимость\n"
                            "20001;\"Станок \"\"Токарь\"\" №5\";1;1500\n20002;Ёмкость;2;700\n"),
       Encoding::kCp866},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ImportResult r = Import(Write(c.bytes));
    ASSERT_EQ(r.status, ImportStatus::kImported) << Why(r);
    EXPECT_EQ(r.encoding, c.encoding);
    auto now = Register(Open("velt.dbf"));
    ASSERT_EQ(now.size(), before.size() + 2);
    EXPECT_EQ(Cp866ToUtf8(now[20001]["NAME"]), "Станок \"Токарь\" №5            ");
    EXPECT_EQ(Cp866ToUtf8(now[20002]["NAME"]), "Ёмкость                       ");
    EXPECT_EQ(now[20002]["DEBET"], "        700.00");
    // Back to the register before, for the next spelling.
    WithTable(Open("velt.dbf"), [](WorkArea& a) {
      for (a.GoTop(); !a.Eof(); a.Skip(1))
        if (a.GetNum(a.FieldIndex("NUMBER")) > 20000) {
          ASSERT_TRUE(a.Delete().ok());
        }
      ASSERT_TRUE(a.Pack().ok());
    });
  }
}

TEST_F(ImportTest, AFileOfNoKnownEncodingIsRefusedWithHowToSaveIt) {
  const auto before = PeriodFiles();
  // UTF-16, as "Unicode text" is saved, and bytes that are letters in no set.
  for (const std::string& bytes :
       {std::string("\xFF\xFEN\0U\0M\0", 8), std::string("NUMBER,NAME\n1,\xB0\xB1\xB2\xDB\xDC\xDD\xDE\xDF\xB3\xBA\n")}) {
    const ImportResult r = Import(Write(bytes));
    EXPECT_EQ(r.status, ImportStatus::kFailed);
    EXPECT_NE(r.failure.find("CSV UTF-8"), std::string::npos) << r.failure;
    EXPECT_NE(r.failure.find("--encoding"), std::string::npos) << r.failure;
  }
  EXPECT_TRUE(PeriodFiles() == before);
  // Forced, the same bytes are read as CP866 box drawing: no fault of the set.
  const ImportResult r = Import(Write("NUMBER,ZAV_NOMER\n20001,\xB0\xB1\xB2\xDB\n"), {}, Encoding::kCp866);
  EXPECT_EQ(r.status, ImportStatus::kImported) << Why(r);
}

// Invalid UTF-8 and NUL bytes are not stored: each is named with the line it
// stands on and its column, and nothing is written.
TEST_F(ImportTest, BytesThatCannotBeTakenAreNamedWithLineAndColumn) {
  const auto before = PeriodFiles();
  const std::string csv = std::string("NUMBER,NAME,ZAV_NOMER\n") +
                          "20001,Станок,A-1\n" +
                          "20002,\"Ст\xD0\",A-2\n" +                       // line 3: a UTF-8 sequence cut short
                          "20003,ok,\"two\nlines " + std::string(1, '\0') +  // lines 4-5: a NUL on line 5
                          "NUL\"\n" +
                          "20004,Цена 5€,A-4\n";                           // line 6: no place in CP866
  const ImportResult r = Import(Write(csv));
  ASSERT_EQ(r.status, ImportStatus::kRejected) << Why(r);
  std::set<std::tuple<int, std::string>> got;
  for (const auto& e : r.errors) got.insert({e.row, e.column});
  const std::set<std::tuple<int, std::string>> want = {{3, "NAME"}, {5, "ZAV_NOMER"}, {6, "NAME"}};
  EXPECT_EQ(got, want);
  for (const auto& e : r.errors) {
    // Each says what is wrong, then what to do about it.
    EXPECT_NE(e.message.find("; "), std::string::npos) << e.message;
    if (e.row == 5) {
      EXPECT_NE(e.message.find("NUL"), std::string::npos) << e.message;
    }
  }
  EXPECT_TRUE(PeriodFiles() == before) << "period files changed";
}

}  // namespace
}  // namespace velt::month_test
