/*
 * Runs the framed editor as a loop around MemoEdit, with an EdSession carrying the toggles, the
 * position and the requests from one pass to the next and shared with the callback MFUNC.
 * Printing, import and export happen between passes: when MemoEdit returns with a request flag
 * set, ED does that job on the returned text and edits again. With no flag set it returns the
 * text. Scope objects made before the loop put back the screen, cursor shape, colour and session
 * stack on every way out.
 */
#include "ui/editor/ed.h"

#include <optional>

#include "runtime/console/console.h"
#include "runtime/expr/context.h"
#include "runtime/platform/cp866.h"
#include "runtime/widgets/memo_edit.h"
#include "ui/dialogs/dialog_support.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/screen_keys.h"
#include "ui/editor/ed_session.h"
#include "ui/editor/ed_window.h"
#include "ui/editor/encoding_choice.h"
#include "ui/editor/findfile.h"
#include "ui/editor/text_file.h"
#include "ui/hooks/feature_hooks.h"

namespace velt {
namespace {

constexpr std::string_view kFileTitle = " Ф А Й Л "_cp;
constexpr std::string_view kImportQ = "Импоpтиpовать?"_cp;
constexpr std::string_view kExportQ = "Экспоpтиpовать?"_cp;
constexpr std::string_view kNoPrinter = "Печать из редактора не подключена"_cp;
constexpr std::string_view kNotRead = "Файл не прочитан: "_cp;
constexpr std::string_view kNotWritten = "Файл не записан: "_cp;
constexpr std::size_t kShownName = 30;

// Keeps the session on the stack MFUNC-by-name reads while ED runs.
class Running {
 public:
  Running(Context& ctx, EdSession* s) : list_(ctx.State<EdSessions>().running) {
    list_.push_back(s);
  }
  // Drops the last entry without looking at it, so the lifetimes of these objects must nest, as
  // those of nested ED calls do.
  ~Running() { list_.pop_back(); }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

 private:
  std::vector<EdSession*>& list_;
};

// The whole screen and the cursor shape, put back on every way out.
class ScreenAndCursor {
 public:
  // Holds its own image rather than using the console's slot, which FINDFILE and WARNWRITE use
  // while the editor is up.
  explicit ScreenAndCursor(Console& con)
      : con_(con), image_(con.SaveRect(0, 0, con.MaxRow(), con.MaxCol())), shape_(con.cursor()) {}
  ~ScreenAndCursor() {
    con_.RestoreRect(0, 0, con_.MaxRow(), con_.MaxCol(), image_);
    con_.SetCursor(shape_);
  }
  ScreenAndCursor(const ScreenAndCursor&) = delete;
  ScreenAndCursor& operator=(const ScreenAndCursor&) = delete;

 private:
  Console& con_;
  std::string image_;
  int shape_;
};

// Keeps the end of a long name, where the file's own name is: of 40 characters the last 27 stay,
// and with the dots that makes 30.
std::string Shown(const std::string& name) {
  return name.size() <= kShownName ? name : "..." + name.substr(name.size() - kShownName + 3);
}

// A soft break is where the editor wrapped the line on the screen: on paper
// it is a line end as well, not the byte 0x8D (a letter in CP866).
std::string PrintableText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only 0x8D followed by a newline is a soft break; any other stays as the letter. The newline
    // itself is copied on the next turn, giving "\r\n". The cast matters where char is signed,
    // since the comparison with 0x8D would then never hold.
    if (static_cast<unsigned char>(text[i]) == 0x8D && i + 1 < text.size() && text[i + 1] == '\n')
      out += '\r';
    else
      out += text[i];
  }
  return out;
}

void Print(Context& ctx, const std::string& text) {
  FeatureHooks& h = Hooks(ctx);
  if (!h.ques_print || !h.mprints) {
    WARNWRITE(ctx, kNoPrinter);
    return;
  }
  if (h.ques_print(ctx)) h.mprints(ctx, PrintableText(text));
}

void Import(Context& ctx, std::string& text) {
  const std::string name = FINDFILE(ctx, "*.*");
  if (name.empty()) return;
  const std::string path = UserFilePath(ctx, name);
  if (!IsOrdinaryFile(path)) return;  // not an existing file: nothing to ask
  if (!FRAGEN(ctx, kFileTitle, kImportQ)) return;
  // Read into a separate string, so a failed read leaves the edited text as it was.
  std::string read;
  if (int err = ReadTextFile(path, &read)) {
    WARNWRITE(ctx, std::string(kNotRead) + Shown(name) + ", " + std::string(FileErrorReason(err)));
    return;
  }
  text = std::move(read);
}

void Export(Context& ctx, const std::string& text) {
  const std::string name = FINDFILE(ctx, "*.*");
  // The question comes even when the name was cancelled; yes then writes nothing.
  if (!FRAGEN(ctx, kFileTitle, kExportQ) || name.empty()) return;
  std::optional<TextEncoding> enc = AskEncoding(ctx);
  if (!enc) return;
  if (int err = WriteTextFile(UserFilePath(ctx, name), text, *enc))
    WARNWRITE(ctx,
              std::string(kNotWritten) + Shown(name) + ", " + std::string(FileErrorReason(err)));
}

}  // namespace

std::string ED(Context& ctx, int y1, int x1, int y2, int x2, const std::string& text) {
  ProcScope proc(ctx, "ED", __LINE__);
  KeyScreenScope keys(ctx, KeyScreen::kEditor);
  Console& con = ctx.console();
  // Must come before SetCursor(1), or it would save the editor's cursor shape instead of the
  // caller's.
  ScreenAndCursor keep(con);
  con.SetCursor(1);
  dialog::ColorScope color(con, dialog::TextVar(ctx, "CINP"));

  EdSession s;
  s.y1 = y1, s.x1 = x1, s.y2 = y2, s.x2 = x2;
  // Declared after s, so it is destroyed first and the stack never holds a pointer to a dead
  // session.
  Running running(ctx, &s);
  std::string memo = text;
  for (;;) {
    // False on the first pass, so the window is drawn and the position set to the start of the
    // text. While it stays true, a later pass resumes at the kept position without redrawing.
    if (!s.eresume) {
      DrawEdWindow(ctx, s);
      s.line_num = 1, s.col_num = 0, s.rel_row = 0, s.rel_col = 0;
      s.altered = false;
      s.eresume = true;
    }
    // Each MemoEdit call goes through MFUNC's start-up conversation anew, so its state is reset on
    // every pass; the wanted toggles in s are kept.
    s.init_count = 1;
    s.deja_vu = false;
    con.SetCursor(1);

    MemoEditSetup setup;
    setup.text = memo;
    // The area inside the frame: a window on rows 5 to 15 edits rows 6 to 14.
    setup.top = y1 + 1, setup.left = x1 + 1, setup.bottom = y2 - 1, setup.right = x2 - 1;
    setup.editable = s.update;
    setup.user_fn = [&ctx, &s](int mode, int line, int col) {
      return MFUNC(ctx, s, mode, line, col);
    };
    setup.line_length = s.line_lengt;
    setup.tab_size = s.tabsize;
    setup.start_line = s.line_num, setup.start_col = s.col_num;
    setup.window_row = s.rel_row, setup.window_col = s.rel_col;
    proc.set_line(__LINE__);
    memo = MemoEdit(ctx, setup);

    // At most one request is served per pass, and its flag is cleared afterwards; left set, it
    // would repeat the job after the next pass and keep ED from returning.
    if (s.is_print) {
      Print(ctx, memo);
      s.is_print = false;
    } else if (s.is_import) {
      Import(ctx, memo);
      s.is_import = false;
    } else if (s.is_export) {
      Export(ctx, memo);
      s.is_export = false;
    } else {
      return memo;
    }
  }
}

}  // namespace velt
