// Directory copy and erase with their countdown messages, the choice of the
// diskette drive, and the row insertion and deletion of the glossary-like
// tables (postings window, computation tables, dictionaries).
//
// Directory and file name are joined with "/". Only ordinary files are
// touched: no directories, no hidden (dot) files. A file that cannot be
// copied or erased is a file error handed to the error handler through
// Context::RaiseError ("Повторить" tries that file again, "Пропустить" goes
// on with the next one).
#pragma once

#include <string>
#include <string_view>

#include "runtime/expr/context.h"
#include "runtime/expr/function_table.h"

namespace velt {

// Copies every ordinary file of `src_path` matching the DOS pattern `model`
// into `dst_path` under the same name, replacing files of that name. Before
// each file MSGWRITE shows "Копиpую -" and the number of files left
// (this one included) in 4 columns; the boxes stay for the caller to remove.
// Nothing matching: nothing shown.
void COPYS(Context& ctx, std::string_view model, std::string_view src_path,
           std::string_view dst_path);

// Erases every ordinary file of `del_path` matching `model`, with the
// countdown "Удаляю -".
void DELES(Context& ctx, std::string_view model, std::string_view del_path);

// True when `dir` lies inside the working directory (its period directories
// included) or a drive directory, links resolved; anything else is refused
// with a file error naming `operation` (no retry) and false.
bool DirectoryAllowed(Context& ctx, const std::string& dir, const char* operation);

// Asks for the diskette drive (" A " / " B ") over a screen saved in the
// console's slot. Returns the directory that stands for the root of the
// chosen drive (absolute, no trailing "/"), to be used wherever the program
// joins a drive and a name (drive + "/" + "1996.03"); "" on Esc.
// The directory comes from the drive mapping (runtime/platform/drives.h): a
// mapped one that is missing or not writable is a file error ("Повторить"
// checks again; the default answer gives ""); the unmapped default
// (drive_a / drive_b in the working directory) is created on first use.
std::string DISKAB(Context& ctx);

// Asks " До"/"После" and inserts a blank record before or after the current
// record of the current work area (natural order), shifting the following
// records down under a lock of the whole table. False on Esc (nothing
// changed); true otherwise, also when the lock was refused (warning shown,
// table unchanged). Ends on the new blank record.
bool INSERT(Context& ctx);

// Asks YES_OR_NO(" У Д А Л И Т Ь ", "Текущую запись?", 2); on Да deletes the
// current record of the current work area, packs the table (every deleted
// record goes) and goes to the first record. The screen is saved in the
// console's slot and restored.
void DELGLOSS(Context& ctx);

// Registers COPYS, DELES, DISKAB, INSERT and DELGLOSS for stored expressions.
void RegisterFileFunctions(FunctionTable& table);

}  // namespace velt
