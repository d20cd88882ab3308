// The character sets a spreadsheet saves CSV in, told apart by the bytes:
// UTF-8 (with or without a byte-order mark), Windows-1251 (the default of
// the Russian spreadsheets' "CSV") and CP866 (files of DOS programs). Cells
// are turned into CP866, the program's own set; a character CP866 has no
// place for is refused rather than dropped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velt::tools {

enum class Encoding { kUtf8, kWindows1251, kCp866 };

// "UTF-8", "Windows-1251", "CP866".
const char* EncodingName(Encoding e);
// The spellings of --encoding: utf-8/utf8, windows-1251/cp1251/1251,
// cp866/866/dos (any case). False for any other.
bool ParseEncodingName(std::string_view name, Encoding* out);

struct EncodingGuess {
  bool ok = true;  // false: the bytes fit none of the three
  Encoding encoding = Encoding::kUtf8;
  std::size_t bom = 0;  // bytes of a UTF-8 byte-order mark to skip
  std::string why;      // !ok: what the file looks like (UTF-8)
  bool workbook = false;  // !ok: a spreadsheet's own file, no text at all
};

// UTF-8 when most bytes above 0x7F form valid sequences of the characters
// of Russian text (the rest are then faults the reader names); otherwise the
// single-byte set whose letters the bytes are. A UTF-16 file, or bytes that
// are letters of neither, fit none.
EncodingGuess DetectEncoding(std::string_view bytes);

// One cell's bytes in CP866. False at the first byte that cannot be taken:
// *at is its offset in `in`, *why says what it is (UTF-8). NUL and other
// control bytes but tab, CR and LF are refused in every set.
bool ToCp866(std::string_view in, Encoding e, std::string* out, std::size_t* at, std::string* why);

}  // namespace velt::tools
