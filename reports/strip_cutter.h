// Cutting a text whose lines are wider than the printer into vertical strips
// of W + 1 columns, printed one after the other: strip k holds columns
// (k-1)(W+1)+1 .. k(W+1) of every line, and every line of the text gives one
// line (possibly just CR LF) in every strip, so the strips lie line by line
// beside each other. Lines end with CR LF only; a lone CR or LF is one column.
//
// The line scanner reads the text once per strip without splitting it into
// lines. Its state is one per context: one cut at a time, and the text must
// stay unchanged (and alive) from LOADLINE to the last NEXTLINE.
#pragma once

#include <string>
#include <string_view>

#include "runtime/expr/context.h"
#include "runtime/expr/function_table.h"

namespace velt {

// Starts a cut of `text` with print width `width` (W); more strips := true.
void LOADLINE(Context& ctx, std::string_view text, int width);
// Starts one pass for the strip that begins at column `start` (from 1):
// cursor to the first character, skip = start - 1, more strips := false,
// more lines := true.
void LOADPOS(Context& ctx, std::string_view text, int start);
bool ISSTR(Context& ctx);  // some line has characters right of the current strip
bool ISLIN(Context& ctx);  // the current pass has lines left
// The part of the next line inside the current strip (at most W + 1
// characters, no limit on W) with the line's CR LF; the last line of a text
// without a final CR LF comes back without one.
std::string NEXTLINE(Context& ctx);

// The whole text cut into strips of width + 1 columns, one after the other,
// each followed by a form feed when `iseject` is true.
std::string FORMPRN(Context& ctx, std::string_view lines, int width, bool iseject);

// Registers FORMPRN and the five scanner functions (the registered LOADLINE
// keeps its own copy of the text).
void RegisterStripCutterFunctions(FunctionTable& table);

}  // namespace velt
