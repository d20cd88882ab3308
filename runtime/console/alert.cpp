// The alert box: a centred framed message with a row of options, chosen with
// the light bar. It restores the screen and the colour it found.
#include <algorithm>

#include "runtime/console/console.h"

namespace velt {
namespace {

constexpr uint8_t kAlertColor = 0x4F;         // bright white on red
constexpr uint8_t kAlertSelected = 0x1F;      // bright white on blue
constexpr uint8_t kMonoAlertColor = 0x70;     // reverse
constexpr uint8_t kMonoAlertSelected = 0x0F;  // bright
constexpr std::string_view kSingleFrame = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3 ";
constexpr int kMaxText = kScreenCols - 6;
constexpr int kMaxLines = kScreenRows - 6;  // frame, blank, options, frame

// Breaks one line of the message into pieces of at most `width` characters,
// at blanks where it can; a word longer than the width is split. Nothing is
// dropped: a file name or a record number at the end must stay readable.
void WrapLine(std::string_view line, std::size_t width, std::vector<std::string>* out) {
  while (line.size() > width) {
    std::size_t cut = line.rfind(' ', width);
    if (cut == line.npos || cut == 0) {
      out->emplace_back(line.substr(0, width));
      line.remove_prefix(width);
    } else {
      out->emplace_back(line.substr(0, cut));
      line.remove_prefix(cut + 1);
    }
  }
  out->emplace_back(line);
}

}  // namespace

int Console::Alert(std::string_view message, const std::vector<std::string>& options) {
  std::vector<std::string> lines;
  for (std::size_t pos = 0;;) {
    std::size_t semi = message.find(';', pos);
    std::string_view line = message.substr(pos, semi == message.npos ? message.npos : semi - pos);
    WrapLine(line, kMaxText, &lines);
    if (semi == message.npos) break;
    pos = semi + 1;
  }
  std::vector<std::string> opts = options.empty() ? std::vector<std::string>{"Ok"} : options;
  for (auto& o : opts) o = " " + o.substr(0, 20) + " ";

  int opts_width = -2;
  for (const auto& o : opts) opts_width += static_cast<int>(o.size()) + 2;
  int width = opts_width;
  for (const auto& l : lines) width = std::max(width, static_cast<int>(l.size()));
  width = std::min(width, kMaxText);
  // More than a screenful (over 1,300 characters) cannot be shown in one box.
  int lines_shown = std::min<int>(static_cast<int>(lines.size()), kMaxLines);
  int height = lines_shown + 4;  // frame, text, blank, options, frame
  int top = (MaxRow() + 1 - height) / 2;
  int left = (MaxCol() + 1 - (width + 4)) / 2;
  int bottom = top + height - 1;
  int right = left + width + 3;

  std::string under = SaveRect(top, left, bottom, right);
  int old_row = row_, old_col = col_, old_cursor = cursor_shape_;
  ColorPairs old_color = color_;
  color_.standard = IsColor() ? kAlertColor : kMonoAlertColor;
  color_.enhanced = IsColor() ? kAlertSelected : kMonoAlertSelected;
  cursor_shape_ = 0;

  DrawBox(top, left, bottom, right, kSingleFrame);
  for (int i = 0; i < lines_shown; ++i) {
    const std::string& l = lines[i];
    Write(top + 1 + i, left + 2 + (width - static_cast<int>(l.size())) / 2, l);
  }
  std::vector<MenuItem> items;
  int col = left + 2 + (width - opts_width) / 2;
  for (const auto& o : opts) {
    items.push_back(MenuItem{bottom - 1, col, o, {}});
    col += static_cast<int>(o.size()) + 2;
  }
  int saved_msg_row = msg_row_;
  msg_row_ = -1;  // the options carry no messages
  int choice = Menu(items, 1);
  msg_row_ = saved_msg_row;

  color_ = old_color;
  cursor_shape_ = old_cursor;
  RestoreRect(top, left, bottom, right, under);
  row_ = old_row;
  col_ = old_col;
  return choice;
}

}  // namespace velt
