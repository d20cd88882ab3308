// The main menu: a bar of six titles across the top of the screen, each
// opening a drop-down box. F10 in the journal opens it.
//
// Titles and the corners of their boxes (80x25: top, left, bottom, right):
//   1 " Учет "     2,  6, 12, 26     MENUACCO   (menu_acco.h)
//   2 " Словарь "  2, 16,  6, 37     MENUDICT   (dictionaries)
//   3 " Индекс "   2, 29,  8, 52     MENUINDEX  (cards)
//   4 " Печать "   2, 41, 12, 64     MENUPRINT  (reports)
//   5 " Сервис "   2, 50, 13, 72     MENUREGIM  (menu_regim.h)
//   6 " Архив "    2, 58,  7, 73     MENUARHIV  (periods)
// The boxes are reached through Hooks(ctx).menu_boxes[1..6]; an empty slot
// shows NotInThisVersion (not_built.h) and the bar waits again.
//
// Menu memory (public, INITMENU): LEVEL1 is the title highlighted when the
// menu opens, set to the title whose box was opened last; LEVEL2_1 ...
// LEVEL2_6 the item each box opens on, set by the boxes themselves.
#pragma once

#include <string>

#include "runtime/expr/context.h"

namespace velt {

// The whole menu. Keeps the journal's screen and colour and puts both back
// when it closes (on every way out). While the bar waits LEVEL (a private of
// this call, seen by the boxes and the hot keys) is 1, while a box waits 2.
// Esc at the bar closes the menu; a box or a hot key that recorded a command
// in LAST_USER / RETR_USER closes it by the Esc keys it put into the
// keyboard buffer. Returns " ".
std::string MENUMAIN(Context& ctx);

struct BoxCorners {
  int y1, x1, y2, x2;
};
// The corners of title `title`'s box (1..6) on the current screen geometry.
BoxCorners MenuBoxCorners(Context& ctx, int title);

}  // namespace velt
