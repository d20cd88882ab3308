// The plain-text files the editor imports and exports, and where a file name
// typed by the user lives.
//
// The editor's text is CP866 with hard line breaks "\r\n" and the soft breaks
// "\x8D\n" of word wrap (runtime/widgets/memo_text.h). A CP866 file holds
// exactly those bytes. The UTF-8 form, for the editors of this system, has
// "\n" line ends and no soft breaks (a wrapped paragraph is one line again).
#pragma once

#include <string>
#include <string_view>

namespace velt {

class Context;

enum class TextEncoding { kCp866, kUtf8 };

// The path of a name typed by the user: relative names are taken in the
// program's working directory (not the period directory), absolute ones as
// typed; an existing file is found ignoring case (BALANS.TXT finds
// balans.txt), a new one gets the name as typed.
std::string UserFilePath(Context& ctx, std::string_view name);

// True for an existing ordinary file (not a directory or a device).
bool IsOrdinaryFile(const std::string& path);

// Reads a whole file into editor text. CP866 bytes are taken as they are. A
// file that is UTF-8 throughout, with characters beyond ASCII that all have a
// CP866 code (an exported UTF-8 file, or one written by another editor), is
// converted: its line ends become "\r\n", a leading byte-order mark goes.
// Returns 0 or the errno of the failure.
int ReadTextFile(const std::string& path, std::string* text);

// Writes `text` in the encoding, replacing the file through a temporary file
// renamed over it, so that a failure leaves the old file as it was. An
// existing file that may not be written is EACCES; a directory EISDIR.
// Returns 0 or the errno of the failure.
int WriteTextFile(const std::string& path, std::string_view text, TextEncoding enc);

// The conversions behind them.
std::string EditorTextToUtf8(std::string_view text);
std::string Utf8ToEditorText(std::string_view utf8);
bool LooksLikeUtf8Text(std::string_view bytes);

// A short Russian reason for the errno of a failed write or read ("нет
// доступа", "нет такого каталога", ...).
std::string_view FileErrorReason(int err);

}  // namespace velt
