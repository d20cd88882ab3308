// The editor's frame: the box, the key legend on its bottom edge and the
// status line on its top edge (insert, scroll and word-wrap indicators, the
// text column and line).
#pragma once

#include <string>
#include <string_view>

#include "ui/editor/ed_session.h"

namespace velt {

class Context;

// The box (with shadow unless it touches the bottom row or the right column
// of the screen), its editing area cleared, and the key legend; the colour
// stays CINP.
void DrawEdWindow(Context& ctx, const EdSession& s);

// "I", "S" or "W" when on, the frame's block when off, at X2-19, -18, -17.
void ShowInsert(Context& ctx, const EdSession& s);
void ShowScroll(Context& ctx, const EdSession& s);
void ShowWrap(Context& ctx, const EdSession& s);
// "К[ccc]" at X2-15 and "Л[lll]" at X2-8 in colour CL (three digits with
// leading zeros; a line past 999 shows all its digits). Leaves the colour at
// CINP and the console position where it was.
void ShowPosition(Context& ctx, const EdSession& s, int line, int col);

// The texts of the status line.
std::string PositionText(std::string_view label, int n);

}  // namespace velt
