/*
 * Converts colour strings to attribute bytes and back. ParseColor cuts the string at commas and
 * gives each non-blank piece to ParseColorPair, which reads the letters on both sides of the slash
 * through ColorOf. ColorPairText then rebuilds the text from the finished bytes, so the stored
 * text is canonical however the input was spelled.
 */
#include "runtime/console/color_pairs.h"

#include <cctype>

#include "runtime/console/console.h"

namespace velt {
namespace {

// The letters of one colour, order-free ("BG" and "GB" are both cyan).
int ColorOf(std::string_view letters, bool* blank) {
  int c = 0;
  for (char ch : letters) {
    switch (std::toupper(static_cast<unsigned char>(ch))) {
      case 'B':
        c |= 1;
        break;
      case 'G':
        c |= 2;
        break;
      case 'R':
        c |= 4;
        break;
      case 'W':
        c |= 7;
        break;
      case 'U':
        c |= 1;
        break;  // underline shows as blue on a colour screen
      case 'X':
        *blank = true;
        break;
      default:
        break;  // N, blanks and anything unknown
    }
  }
  return c;
}

const char* const kLetters[8] = {"N", "B", "G", "BG", "R", "RB", "GR", "W"};

}  // namespace

uint8_t ParseColorPair(std::string_view pair) {
  // The signs are looked up in the whole pair, so "W/B+" brightens the foreground just as "W+/B"
  // does; both give 0x07 | 0x10 | 0x08 = 0x1F.
  bool bright = pair.find('+') != std::string_view::npos;
  bool blink = pair.find('*') != std::string_view::npos;
  std::string_view fg = pair, bg;
  std::size_t slash = pair.find('/');
  if (slash != std::string_view::npos) {
    fg = pair.substr(0, slash);
    bg = pair.substr(slash + 1);
  }
  bool inverse = false;
  for (char ch : fg) inverse |= std::toupper(static_cast<unsigned char>(ch)) == 'I';
  bool blank = false;
  int f = ColorOf(fg, &blank);
  int b = ColorOf(bg, &blank);
  if (inverse) {
    f = 0;
    b = 7;
  }
  // Text is hidden by giving it the background's own colour: "X/B" becomes 0x11.
  if (blank) f = b;
  int attr = (f & 7) | ((b & 7) << 4);
  if (bright) attr |= 0x08;
  if (blink) attr |= 0x80;
  return static_cast<uint8_t>(attr);
}

std::string ColorPairText(uint8_t attr) {
  std::string s = kLetters[attr & 7];
  if (attr & 0x08) s += '+';
  s += '/';
  s += kLetters[(attr >> 4) & 7];
  if (attr & 0x80) s += '*';
  return s;
}

ColorPairs ParseColor(std::string_view text, const ColorPairs& base) {
  ColorPairs out = base;
  uint8_t* slots[5] = {&out.standard, &out.enhanced, &out.border, &out.background, &out.unselected};
  int i = 0;
  std::size_t pos = 0;
  // After a trailing comma pos equals the size; substr still accepts that and yields a last, empty
  // piece.
  while (i < 5 && pos <= text.size()) {
    std::size_t comma = text.find(',', pos);
    std::string_view pair =
        text.substr(pos, comma == std::string_view::npos ? text.npos : comma - pos);
    bool empty = pair.find_first_not_of(' ') == std::string_view::npos;
    if (!empty) *slots[i] = ParseColorPair(pair);
    // Empty pieces count too, so ",,R" sets the border.
    ++i;
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  out.text = ColorPairText(out.standard) + "," + ColorPairText(out.enhanced) + "," +
             ColorPairText(out.border) + "," + ColorPairText(out.background) + "," +
             ColorPairText(out.unselected);
  return out;
}

}  // namespace velt
