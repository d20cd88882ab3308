// The edit buffer of one field being edited: the value's text laid out by its
// picture, the cursor, and the editing operations. Pure (no screen, no
// keyboard), so the rules of typing can be tested by themselves.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/value/date.h"
#include "runtime/value/value.h"

namespace velt {

class GetBuffer {
 public:
  // REQUIRES: v is character, numeric, date or logical.
  GetBuffer(const Value& v, std::string_view picture, const DateSettings& dates);

  const std::string& text() const { return text_; }
  int pos() const { return pos_; }
  int size() const { return static_cast<int>(text_.size()); }
  char type() const { return type_; }
  bool changed() const { return changed_; }
  // True after typing into the last editable position: the field is done.
  bool filled() const { return filled_; }
  bool editable_anywhere() const { return !slots_.empty(); }

  void Home();
  void End();  // after the last non-blank character
  void Left();
  void Right();
  void WordLeft();
  void WordRight();
  // Types a character at the cursor; false when the slot refuses it.
  bool Type(unsigned char c, bool insert);
  void Backspace();
  void Delete();
  void DeleteToEnd();  // Ctrl-Y
  void DeleteWord();   // Ctrl-T

  // The value the buffer holds, of the original type, width and decimals.
  // *ok is false for a date that does not exist (the buffer stays as typed).
  Value Result(bool* ok) const;
  // Text to show after leaving the field: the result laid out again.
  std::string Display() const;

 private:
  bool IsSlot(int i) const;
  int SlotIndex(int pos) const;  // index into slots_, -1 when not a slot
  bool Accepts(int pos, unsigned char c) const;
  unsigned char Adjust(int pos, unsigned char c) const;
  void Clear();
  void MoveTo(int slot);
  void DecimalPoint();
  std::string Layout(const Value& v) const;

  char type_ = 'C';
  std::string tmpl_;        // one template character per buffer position
  std::vector<int> slots_;  // editable positions, ascending
  std::string text_;
  int pos_ = 0;
  bool upper_ = false;         // "@!"
  bool clear_first_ = false;   // first key clears ("@K", numbers, dates)
  bool literals_out_ = false;  // "@R": template literals are not part of the value
  bool fresh_ = true;          // no key typed and the cursor not moved yet
  bool changed_ = false;
  bool filled_ = false;
  int width_ = 0, decimals_ = 0;  // numbers
  std::string tail_;              // characters of a text beyond the template
  bool yes_no_ = false;           // logical shown as Y/N
  DateSettings dates_;
  Value original_;
};

}  // namespace velt
