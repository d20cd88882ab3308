// Field editing: "@ row, col GET target PICTURE pic" collected into a read
// and run modally ("READ").
//
// How a caller drives it:
//   ReadSession read(ctx);
//   read.Add(GetField::Named(5, 10, "I->DEBET"));          // a field, by name
//   read.Add(GetField::Var(7, 10, "LOW", "9999.99"));      // a memory variable
//   int key = read.Run();        // the key that ended the read (also LastKey)
//   if (key != key::kEsc && read.Updated()) ...
//
// Behaviour the application relies on:
//  - Each target is edited with its own type and width: C (its length), N (its
//    display width and decimals), D (the date format), L ("T"/"F"), or through
//    a picture: template characters 9 # A N X ! L Y (others are literals) and
//    the functions "@!" (upper case) and "@R" (literals not stored); "@K" is
//    accepted and changes nothing, as every field clears on its first key.
//    "####", "9999.99" and the pictures PICTN builds work. Ctrl-Home goes to
//    the first field; Left/Right/Home/End/Ctrl-Left/Ctrl-Right move inside
//    the field, Backspace/Del/Ctrl-Y/Ctrl-T delete.
//  - The field being edited shows in the enhanced pair of the current colour,
//    the other fields in the unselected pair (5).
//  - The first data key typed before the cursor moves replaces the whole
//    content (so a key stuffed by the card form starts a fresh value). Typing
//    into the last position of a field leaves it (the read ends with that data
//    key as the last key when it was the last field), unless stay_when_full.
//  - Enter and Down go to the next field, Up to the previous; Enter on the
//    last field, Down on the last, Up on the first, PgUp, PgDn, Ctrl-W and
//    Ctrl-End end the read. Esc ends it leaving the field being edited
//    unchanged (fields left before keep their new values).
//  - Ins toggles the shared insert mode (ReadInsert); hot keys bound with
//    Console::SetKey run while the read waits (Console::WaitKey).
//  - A value is written back when its field is left (not on Esc): fields
//    through WorkArea::Put (a failure goes to the error handler via
//    Context::Check), variables through ctx.vars(). An invalid date is
//    refused with the bell and the field stays active.
//  - `when` false skips the field; `valid` false keeps the cursor in it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/value/value.h"

namespace velt {

class Context;

struct GetField {
  int row = 0, col = 0;
  // The target, one of three kinds:
  //  - kNamed: `name` resolved like a stored expression would: "X->NAME" is a
  //    field of area X (a letter A..J or an alias), "M->NAME" a variable, a
  //    bare name a field of the current area, else a variable (created as a
  //    private when it does not exist).
  //  - kField: field index `field` (0-based) of work area `area` (1..10).
  //  - kRef: a value held by the caller (`ref` must outlive the read).
  enum class Kind { kNamed, kField, kRef } kind = Kind::kRef;
  std::string name;
  int area = 0;
  int field = -1;
  Value* ref = nullptr;

  std::string picture;          // empty: the value's own type and width
  std::function<bool()> when;   // pre-validation (empty: always)
  std::function<bool()> valid;  // post-validation (empty: always)
  // A cell edited where it stands in a grid: typing into the last position
  // keeps the field, and further characters are refused with the bell until
  // the cursor moves, instead of ending the edit and reaching the grid as
  // keys that would start the cell over.
  bool stay_when_full = false;

  static GetField Named(int row, int col, std::string name, std::string picture = {});
  static GetField Var(int row, int col, std::string name, std::string picture = {}) {
    return Named(row, col, "M->" + name, std::move(picture));
  }
  static GetField OfField(int row, int col, int area, int field, std::string picture = {});
  static GetField Ref(int row, int col, Value* v, std::string picture = {});
};

class ReadSession {
 public:
  explicit ReadSession(Context& ctx);
  ~ReadSession();
  ReadSession(const ReadSession&) = delete;
  ReadSession& operator=(const ReadSession&) = delete;

  // @ GET: adds the field and shows its value at once (unselected pair).
  void Add(GetField f);
  std::size_t size() const { return fields_.size(); }

  // READ: edits the fields in order, starting with the first; returns the
  // last key (Console::LastKey() holds it too). The list is cleared
  // afterwards, as a read consumes its fields. With no fields: returns 0.
  int Run();
  // True when the last Run() changed any value (UPDATED()).
  bool Updated() const { return updated_; }
  // CLEAR GETS: drops the pending fields without editing them.
  void Abandon() { fields_.clear(); }

 private:
  Context& ctx_;
  std::vector<GetField> fields_;
  bool updated_ = false;
};

// Shows a value as an inactive edit field (unselected pair) at row/col, as a
// GET that is discarded at once; the position afterwards follows the field.
void DisplayGet(Context& ctx, int row, int col, const Value& v, std::string_view picture = {});

// One-field reads, the common case. Return the key that ended the edit.
int EditValue(Context& ctx, int row, int col, Value& v, std::string_view picture = {});
int EditNamed(Context& ctx, int row, int col, std::string_view name, std::string_view picture = {});
// The grid cell under the cursor: field `field` of work area `area` edited
// where it stands, the cursor shown meanwhile (stay_when_full).
int EditCellInPlace(Context& ctx, int area, int field);

// READINSERT(): the insert mode shared by field editing and the memo editor
// (false = overwrite, the start state). Set returns the previous mode.
bool ReadInsert(Context& ctx);
bool SetReadInsert(Context& ctx, bool on);

}  // namespace velt
