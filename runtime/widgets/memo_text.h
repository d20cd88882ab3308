// The text of the memo editor as lines, with the editing operations and word
// wrap. Pure: no screen, no keys.
//
// A line ends with a hard break ("\r\n") or a soft one ("\x8D\n", put in by
// word wrap); the last line has none. The lines joined by soft breaks form a
// paragraph, which word wrap re-flows after every change.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velt {

class MemoText {
 public:
  struct Line {
    std::string text;
    bool soft = false;  // ends with a soft break
  };

  explicit MemoText(std::string_view text = {});
  std::string ToString() const;

  int line_count() const { return static_cast<int>(lines_.size()); }
  const Line& line(int i) const { return lines_[i]; }
  int line_length(int i) const { return static_cast<int>(lines_[i].text.size()); }

  // Cursor (line from 0, column from 0; the column may lie past the end).
  int li() const { return li_; }
  int ci() const { return ci_; }
  void SetCursor(int line, int col);

  // Word wrap at `width` columns; 0 switches it off.
  void set_wrap(int width) { wrap_ = width; }
  int wrap() const { return wrap_; }

  // Editing at the cursor. Each returns true when the text changed.
  bool Type(unsigned char c, bool insert);
  bool NewLine();  // hard break at the cursor
  bool Backspace();
  bool Delete();
  bool DeleteLine();       // Ctrl-Y
  bool DeleteWordRight();  // Ctrl-T
  bool InsertBlanks(int n);

  void WordLeft();
  void WordRight();

 private:
  void Pad(int line, int col);  // blanks up to `col`
  // Re-wraps the paragraph holding line `li`, keeping the cursor on its char.
  void Reflow(int li);

  std::vector<Line> lines_;
  int li_ = 0, ci_ = 0;
  int wrap_ = 0;
};

}  // namespace velt
