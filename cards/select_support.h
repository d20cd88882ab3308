// What the journal's marking, search, deletion and selection screens share:
// the asset table's work area, the current column's field, the dialog frame
// with its centred title, the key legend, and the selection mark counter.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/expr/context.h"

namespace velt::select {

// Column `fld_ptr` of the journal: its field name (JOUR_FLD) and heading
// (JOUR_NAM). EvalError when the arrays or the element are missing.
std::string ColumnField(Context& ctx, int fld_ptr);
std::string ColumnHeading(Context& ctx, int fld_ptr);

// Value of field `name` of the asset table's current record (the empty value
// of the field at end of file). A name the table lacks is
// EvalError(gen::kNoVar) naming it, as a stored expression would report it.
Value AssetField(Context& ctx, std::string_view name);

// The whole screen (as an image of its own, not the console's single slot,
// which the warning boxes use), the colour and the current work area, put
// back when the scope ends, on every way out.
class ScreenKeeper {
 public:
  explicit ScreenKeeper(Context& ctx);
  ~ScreenKeeper();
  ScreenKeeper(const ScreenKeeper&) = delete;
  ScreenKeeper& operator=(const ScreenKeeper&) = delete;
  // Puts the screen back now; the end of the scope then restores only the
  // colour and the work area (a dialog that draws on the restored screen).
  void RestoreScreen();

 private:
  Context& ctx_;
  std::string image_;
  std::string color_;
  int area_;
  bool screen_restored_ = false;
};

// The dialog window: colour CFR, BOXTENJ with IBOX at the corners, `title` in
// CL on row y1 from INT((x1 + x2) / 2 - length / 2); leaves colour CFR set.
void DrawDialog(Context& ctx, double y1, double x1, double y2, double x2, std::string_view title);

// " М Е Н Ю: " in CL at row/col, then in colour CMENU each key name as a
// highlighted field (the unselected pair) directly followed by its meaning
// (the standard pair). Leaves the colour CMENU set.
void DrawLegend(Context& ctx, int row, int col,
                const std::vector<std::pair<std::string_view, std::string_view>>& keys);

// MARK, the run's count of selection marks.
long MarkCount(Context& ctx);
void SetMarkCount(Context& ctx, long n);

// Sets the public RETR (the journal's answer: 0 restart, 1 go on, 2 re-read).
void SetRetr(Context& ctx, int retr);

// Blanks removed on both sides.

}  // namespace velt::select
