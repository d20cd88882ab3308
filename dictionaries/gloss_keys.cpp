// GLOSSFUNC: the keys of the glossary screen.
#include <string>
#include <vector>

#include "core/memvars.h"
#include "dictionaries/code_usage.h"
#include "dictionaries/gloss_table.h"
#include "dictionaries/glossary.h"
#include "runtime/console/key_codes.h"
#include "runtime/platform/cp866.h"
#include "runtime/widgets/browse.h"
#include "runtime/widgets/get_read.h"
#include "ui/dialogs/dialog_support.h"
#include "ui/dialogs/dialogs.h"
#include "ui/files/file_utils.h"
#include "ui/format/value_format.h"
#include "ui/hooks/feature_hooks.h"

namespace velt {
namespace {

constexpr std::string_view kEmpty = "Словарь пуст: INS - новая запись"_cp;
constexpr std::string_view kMemoCell = "Поле Memo здесь не правится"_cp;
constexpr std::string_view kNoPrint = "Печать таблиц в этой версии недоступна"_cp;

// Copies a 1-based memvar array into a vector, so element 1 lands at index 0.
std::vector<std::string> ArrayTexts(Context& ctx, std::string_view name) {
  std::vector<std::string> out;
  const int n = core::ArrayLength(ctx, name);
  for (int i = 1; i <= n; ++i) out.push_back(core::ArrayText(ctx, name, i));
  return out;
}

// The field of the current cell edited where it stands; the data key that
// started it waits in the keyboard buffer.
void EditCell(Context& ctx, int fld_ptr) {
  WorkArea& a = ctx.area();
  const int field = GlossaryField(ctx, fld_ptr);
  // GlossaryField has already reported the fault, so there is nothing more to show.
  if (field < 0) return;
  if (a.Field(field).type == FieldType::kMemo) {
    WARNWRITE(ctx, kMemoCell);
    return;
  }
  EditCellInPlace(ctx, ctx.areas().current_number(), field);
}

// The note of who still uses the code stays above the deletion question.
void DeleteEntry(Context& ctx) {
  // The table name comes from GlossaryState, which GlossaryScreen fills just before the browse
  // starts and clears after it.
  const std::string note = UsageNote(CountCodeUsage(ctx, ctx.State<GlossaryState>().dict_dbf));
  if (note.empty()) {
    DELGLOSS(ctx);
    return;
  }
  Console& con = ctx.console();
  // Saved before the note is drawn and restored only after DELGLOSS returns, so the note is
  // visible while the question waits for its answer.
  const std::string screen = con.SaveRect(0, 0, con.MaxRow(), con.MaxCol());
  {
    // The inner block ends the colour scope before DELGLOSS draws its question.
    const dialog::Layout at = dialog::Layout::Read(ctx);
    dialog::ColorScope color(con, core::TextVar(ctx, "CW"));
    const double half = note.size() / 2.0;
    const double row = at.y_srm - 6;  // above the question's box and its title
    // The frame leaves one blank column on each side of the text: with x_srm 40 and a note of 40
    // characters, the text fills columns 20 to 59 and the box runs from 18 to 61.
    BOXTENJ(ctx, row - 1, dialog::Pos(at.x_srm - half) - 2, row + 1,
            dialog::Pos(at.x_srm + half) + 1, at.ibox);
    con.Write(dialog::Pos(row), dialog::Pos(at.x_srm - half), note);
  }
  DELGLOSS(ctx);
  con.RestoreRect(0, 0, con.MaxRow(), con.MaxCol(), screen);
}

void Print(Context& ctx) {
  // Printing is an optional hook; when it is not set, the key only gives a warning.
  FeatureHooks& h = Hooks(ctx);
  if (!h.dblpt1) {
    WARNWRITE(ctx, kNoPrint);
    return;
  }
  const Value* title = ctx.vars().Find("TITL1");
  h.dblpt1(ctx, ArrayTexts(ctx, "DICT_FLD"), ArrayTexts(ctx, "DICT_NAM"),
           title != nullptr && title->is_char() ? title->str() : std::string());
}

}  // namespace

int GLOSSFUNC(Context& ctx, int mode, int fld_ptr) {
  if (mode != browse_mode::kException) return browse_ret::kContinue;
  Console& con = ctx.console();
  const int k = con.LastKey();
  const bool empty = ctx.area().Eof();  // the browse stands past the end only when empty
  if (k == key::kEsc) return browse_ret::kAbort;
  if (k == key::kEnter || ISDATA(k)) {
    if (empty) {
      WARNWRITE(ctx, kEmpty);
      return browse_ret::kContinue;
    }
    if (k != key::kEnter) con.PutBack(k);
    EditCell(ctx, fld_ptr);
    return browse_ret::kRefresh;  // the index may have moved the entry
  }
  if (k == key::kIns) {
    ctx.Check([&] { return ctx.area().AppendBlank(); });
    return browse_ret::kRefresh;
  }
  if (k == key::kF5) {
    Print(ctx);
    return browse_ret::kContinue;
  }
  if (k == key::kF6) {
    const dialog::Layout at = dialog::Layout::Read(ctx);
    FINDGLOSS(ctx, fld_ptr, at.y_srm - 2, at.x_srm - 30, at.y_srm + 2, at.x_srm + 30);
    return browse_ret::kRefresh;
  }
  if (k == key::kDel) {
    if (empty) {
      WARNWRITE(ctx, kEmpty);
      return browse_ret::kContinue;
    }
    DeleteEntry(ctx);
    return browse_ret::kRefresh;
  }
  con.Bell();  // no such key on the screen
  return browse_ret::kContinue;
}

}  // namespace velt
