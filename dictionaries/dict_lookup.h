// Code look-up in dictionaries: the pick window of DICTFIND with its browse
// function DICTFUNC, and MDICT, which turns a stored code into the
// dictionary's text.
//
// A dictionary is described by texts evaluated on its current record: the
// code expression (the value returned when a record is picked), the list
// expression (the line shown in the pick window) and the heading of the
// window's single column; the table name is a file name (opened shared in
// work area 8 for the call, with the index file when one is named) or
// "X->..." for the table already open in area X (dict_source.h).
//
// DICTFIND decides by the last key read (Console::LastKey) how the look-up
// starts: a character key (32..255), which the caller has put back into the
// keyboard buffer, edits the code in place at the console's position; any
// other key opens the pick window:
//   Enter picks the highlighted record's code (on an empty dictionary the
//         blank record's), Del gives the empty value of the old code's type
//         and width, Esc gives the old code back;
//   F6    asks for a text and finds, from the record after the highlight
//         forward to the end, the first record whose list line contains it
//         (case-sensitive); a failure rings the bell, shows PMSGFIND2 and
//         keeps the highlight;
//   after every key and when idle the record count is compared with the one
//   last drawn, and the rows are read again when another station added some.
// The screen, the colour and the current work area are put back.
//
// Variables of one call, private to DICTFIND and read by DICTFUNC: OLD_RETR,
// FLD_RETR, FLD_LIST, FLD_NAME, NAMEDICT, NAMEINDX (the arguments),
// DICT_RETR (the value to return), VAR_FIND (the search text, 50 characters,
// blank at the start of every call), OLD_DICT (the record count when last
// drawn), DICT_LST, DICT_NAM (one-element lists: list expression, heading)
// and DICT_LEN (the window column's width).
#pragma once

#include <string_view>

#include "runtime/expr/context.h"
#include "runtime/expr/function_table.h"
#include "runtime/value/value.h"

namespace velt {

// Returns the new value of the code. A dictionary that cannot be opened
// (the fault goes to the error handler) gives the old code back.
Value DICTFIND(Context& ctx, const Value& old_retr, std::string_view fld_retr,
               std::string_view fld_list, std::string_view fld_name, std::string_view namedict,
               std::string_view nameindx);

// The pick window's browse function (mode, column): 0 end, 1 go on, 2 re-read.
// REQUIRES: called inside DICTFIND (its private variables exist).
int DICTFUNC(Context& ctx, int mode, int fld_ptr);

// The value of `retr_fld` on the dictionary record whose code expression
// `dict_key` equals `code_key` (sought in the index when one is named, else
// the first such record from the top, compared with "="); on no such record,
// its value on the blank record after the last one. NIL when the dictionary
// cannot be opened or the expression fails (the fault goes to the handler).
Value MDICT(Context& ctx, std::string_view retr_fld, const Value& code_key,
            std::string_view dict_key, std::string_view namedict, std::string_view nameindx);

// Registers DICTFIND, DICTFUNC and MDICT.
void RegisterDictionaryFunctions(FunctionTable& table);

}  // namespace velt
