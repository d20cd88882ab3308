// The framed text editor: card notes, computation-table formulas, the
// preview of the journal orders.
#pragma once

#include <string>

namespace velt {

class Context;

// Edits `text` in the framed window (y1, x1)-(y2, x2); returns the edited
// text (the caller stores or discards it).
std::string ED(Context& ctx, int y1, int x1, int y2, int x2, const std::string& text);

}  // namespace velt
