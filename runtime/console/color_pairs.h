// Attribute bytes and their colour-string letters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velt {

// One pair "fg/bg" (letters N B G BG R RB GR W, "+" bright, "*" blink,
// U underline = blue, I inverse = n/w, X blank = n/n; case-insensitive) as a
// PC attribute byte. Unknown letters count as black.
uint8_t ParseColorPair(std::string_view pair);
// The canonical text of an attribute byte, e.g. 0x1F -> "W+/B", 0x87 -> "W/N*".
std::string ColorPairText(uint8_t attr);

}  // namespace velt
