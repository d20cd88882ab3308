/*
 * Edits a multi-line text in a screen window and returns the edited text on save or the original
 * on abandon. Run alternates drawing with reading a key; keys the editor handles itself go
 * straight to Act, while the rest are first offered to a user function, if there is one, whose
 * numeric answer is interpreted by Answer. The text and its cursor live in MemoText, the window's
 * origin in top_ and left_, and Draw shifts that origin until the cursor is visible. The insert
 * mode is shared with field editing.
 */
#include "runtime/widgets/memo_edit.h"

#include <algorithm>

#include "runtime/console/key_codes.h"
#include "runtime/expr/context.h"
#include "runtime/widgets/get_read.h"
#include "runtime/widgets/memo_text.h"
#include "runtime/widgets/user_call.h"

namespace velt {
namespace {

constexpr int kCtrlT = 20;

class MemoEditor {
 public:
  MemoEditor(Context& ctx, const MemoEditSetup& setup)
      : ctx_(ctx),
        con_(ctx.console()),
        setup_(setup),
        text_(setup.text),
        user_(ctx, setup.user_function) {
    // Both edges are part of the window: top 5 and bottom 10 give 6 rows. The minimum of 1 keeps
    // the clamps below valid for a window with crossed edges.
    rows_ = std::max(1, setup.bottom - setup.top + 1);
    cols_ = std::max(1, setup.right - setup.left + 1);
    line_length_ = setup.line_length > 0 ? setup.line_length : cols_;
    text_.set_wrap(line_length_);
    text_.SetCursor(setup.start_line - 1, setup.start_col);
    top_ = std::max(0, text_.li() - std::clamp(setup.window_row, 0, rows_ - 1));
    left_ = std::max(0, text_.ci() - std::clamp(setup.window_col, 0, cols_ - 1));
  }

  std::string Run();

 private:
  enum class Outcome { kGoOn, kSave, kAbandon };
  bool HasUser() const { return static_cast<bool>(setup_.user_fn) || user_.valid(); }
  // The callback in the setup takes precedence over the named user function. Both get the line
  // counted from 1 and the column from 0.
  int CallUser(int mode) {
    con_.SetPos(setup_.top + text_.li() - top_, setup_.left + text_.ci() - left_);
    if (setup_.user_fn) return setup_.user_fn(mode, text_.li() + 1, text_.ci());
    return user_.Call(mode, text_.li() + 1, text_.ci(), 0);
  }
  void Draw();
  void KeepCursorVisible();
  // The editor's own action for a key; `default_only` keys are those handed to
  // the user function first (Esc, Ctrl-W, Ins, Ctrl-Y, Ctrl-T, unknown keys).
  Outcome Act(int key);
  bool Handles(int key) const;
  Outcome Answer(int ret, int key);
  void Changed(bool c) { changed_ = changed_ || c; }
  void ToggleWrap() {
    wrap_on_ = !wrap_on_;
    // A width of 0 switches wrapping off; line_length_ is kept, so the next toggle restores the
    // same width.
    text_.set_wrap(wrap_on_ ? line_length_ : 0);
  }

  Context& ctx_;
  Console& con_;
  // Held by reference, so the setup must outlive the editor; Run also takes the original text from
  // it on abandon.
  const MemoEditSetup& setup_;
  MemoText text_;
  UserFunction user_;
  int rows_ = 1, cols_ = 1, line_length_ = 1;
  int top_ = 0, left_ = 0;  // first text line and column in the window
  bool wrap_on_ = true;
  bool scroll_ = false;
  bool changed_ = false;
};

void MemoEditor::KeepCursorVisible() {
  if (text_.li() < top_) top_ = text_.li();
  if (text_.li() >= top_ + rows_) top_ = text_.li() - rows_ + 1;
  if (text_.ci() < left_) left_ = text_.ci();
  if (text_.ci() >= left_ + cols_) left_ = text_.ci() - cols_ + 1;
}

void MemoEditor::Draw() {
  KeepCursorVisible();
  const uint8_t attr = con_.color().standard;
  for (int r = 0; r < rows_; ++r) {
    int li = top_ + r;
    std::string s;
    if (li < text_.line_count()) {
      const std::string& t = text_.line(li).text;
      // substr throws when the start lies beyond the end of the string, so lines shorter than the
      // horizontal offset are left empty.
      if (left_ < static_cast<int>(t.size())) s = t.substr(left_, cols_);
    }
    // Padding to the full width wipes what was on the row before, including rows below the last
    // text line.
    s.resize(cols_, ' ');
    con_.WriteAttr(setup_.top + r, setup_.left, s, attr);
  }
  con_.SetPos(setup_.top + text_.li() - top_, setup_.left + text_.ci() - left_);
}

bool MemoEditor::Handles(int k) const {
  switch (k) {
    case key::kUp:
    case key::kDown:
    case key::kLeft:
    case key::kRight:
    case key::kHome:
    case key::kEnd:
    case key::kPgUp:
    case key::kPgDn:
    case key::kCtrlPgUp:
    case key::kCtrlPgDn:
    case key::kCtrlHome:
    case key::kCtrlLeft:
    case key::kCtrlRight:
      return true;
    // In a read-only text these keys count as not handled, so a user function gets them; without
    // one they reach Act, which ignores them.
    case key::kEnter:
    case key::kBackspace:
    case key::kDel:
    case key::kTab:
      return setup_.editable;
    default:
      return k >= 32 && k <= 255 && setup_.editable;
  }
}

MemoEditor::Outcome MemoEditor::Act(int k) {
  const bool ed = setup_.editable;
  const int li = text_.li(), ci = text_.ci();
  switch (k) {
    case key::kEsc:
      return Outcome::kAbandon;
    case key::kCtrlW:
      return Outcome::kSave;
    case key::kIns:
      SetReadInsert(ctx_, !ReadInsert(ctx_));
      break;
    case key::kUp:
      if (li > 0) {
        text_.SetCursor(li - 1, ci);
        // In scroll mode the window moves along with the cursor, which keeps its screen row until
        // the first line is at the top.
        if (scroll_ && top_ > 0) --top_;
      }
      break;
    case key::kDown:
      if (li + 1 < text_.line_count()) {
        text_.SetCursor(li + 1, ci);
        if (scroll_ && top_ + rows_ < text_.line_count()) ++top_;
      }
      break;
    case key::kLeft:
      if (ci > 0) text_.SetCursor(li, ci - 1);
      break;
    case key::kRight:
      text_.SetCursor(li, ci + 1);
      break;
    case key::kHome:
      text_.SetCursor(li, 0);
      break;
    case key::kEnd:
      text_.SetCursor(li, text_.line_length(li));
      break;
    case key::kCtrlHome:
      text_.SetCursor(top_, 0);
      break;
    case key::kPgUp:
      text_.SetCursor(li - rows_, ci);
      top_ = std::max(0, top_ - rows_);
      break;
    case key::kPgDn:
      text_.SetCursor(li + rows_, ci);
      // The origin may go as far as the last line: with 25 lines, 10 rows and top_ 20, it becomes
      // 24 and not 30.
      top_ = std::min(std::max(0, text_.line_count() - 1), top_ + rows_);
      break;
    case key::kCtrlPgUp:
      text_.SetCursor(0, 0);
      break;
    case key::kCtrlPgDn:
      text_.SetCursor(text_.line_count() - 1, text_.line_length(text_.line_count() - 1));
      break;
    case key::kCtrlLeft:
      text_.WordLeft();
      break;
    case key::kCtrlRight:
      text_.WordRight();
      break;
    case key::kEnter:
      if (ed) Changed(text_.NewLine());
      break;
    case key::kBackspace:
      if (ed) Changed(text_.Backspace());
      break;
    case key::kDel:
      if (ed) Changed(text_.Delete());
      break;
    case key::kCtrlY:
      if (ed) Changed(text_.DeleteLine());
      break;
    case kCtrlT:
      if (ed) Changed(text_.DeleteWordRight());
      break;
    case key::kTab:
      if (ed && setup_.tab_size > 0) {
        // The distance to the next tab stop: with size 4, column 6 gives 2 and column 8 gives a
        // full 4. In overwrite mode the cursor moves and the text stays unchanged.
        int n = setup_.tab_size - ci % setup_.tab_size;
        if (ReadInsert(ctx_))
          Changed(text_.InsertBlanks(n));
        else
          text_.SetCursor(li, ci + n);
      }
      break;
    default:
      if (ed && k >= 32 && k <= 255)
        Changed(text_.Type(static_cast<unsigned char>(k), ReadInsert(ctx_)));
      break;
  }
  return Outcome::kGoOn;
}

MemoEditor::Outcome MemoEditor::Answer(int ret, int k) {
  if (ret == memo_ret::kDefault) return Act(k);
  // Answers from 1 to 31 are taken as key codes and replace the key pressed: 20 deletes a word as
  // Ctrl-T does.
  if (ret >= 1 && ret <= 31) return Act(ret);
  if (ret == memo_ret::kToggleWrap) ToggleWrap();
  if (ret == memo_ret::kToggleScroll) scroll_ = !scroll_;
  return Outcome::kGoOn;  // 32 and anything else: the key is ignored
}

std::string MemoEditor::Run() {
  if (HasUser()) {
    // The start-up conversation: every non-zero answer is acted on and the
    // user function asked again. Bounded, so a confused one cannot hang us.
    for (int guard = 0; guard < 64; ++guard) {
      Draw();
      int ret = CallUser(memo_mode::kInit);
      if (ret == memo_ret::kDefault) break;
      if (ret == memo_ret::kToggleWrap)
        ToggleWrap();
      else if (ret == memo_ret::kToggleScroll)
        scroll_ = !scroll_;
      else if (ret >= 1 && ret <= 31) {
        // An answer can end the edit here, before a key has been read.
        Outcome o = Act(ret);
        if (o == Outcome::kSave) return text_.ToString();
        if (o == Outcome::kAbandon) return setup_.text;
      }
    }
  }
  for (;;) {
    Draw();
    // The idle call is made when no key is waiting, and its answer is ignored. The window is drawn
    // again afterwards because the user function may have written on the screen or moved the
    // cursor.
    if (HasUser() && con_.NextKey() == 0) {
      CallUser(memo_mode::kIdle);
      Draw();
    }
    int k = con_.WaitKey();
    Outcome o;
    if (Handles(k) || !HasUser()) {
      o = Act(k);
    } else {
      // CallUser passes just the mode and position, so the console's last key is where the user
      // function can find which key it is asked about.
      con_.SetLastKey(k);
      // changed_ is not reset once set, so after the first change every such call reports the
      // changed mode.
      o = Answer(CallUser(changed_ ? memo_mode::kUnkeyChanged : memo_mode::kUnkey), k);
    }
    if (o == Outcome::kSave) return text_.ToString();
    if (o == Outcome::kAbandon) return setup_.text;
  }
}

}  // namespace

std::string MemoEdit(Context& ctx, const MemoEditSetup& setup) {
  MemoEditor e(ctx, setup);
  return e.Run();
}

}  // namespace velt
