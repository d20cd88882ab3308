// The choice of encoding for an exported file.
#pragma once

#include <optional>

#include "ui/editor/text_file.h"

namespace velt {

class Context;

// A box like the yes/no question (colour CFR, centred, title
// " К О Д И Р О В К А ") with the answers " CP866 " and " UTF-8 ", CP866
// highlighted first. The screen is saved in the console's slot and
// restored. Esc gives nullopt.
std::optional<TextEncoding> AskEncoding(Context& ctx);

}  // namespace velt
