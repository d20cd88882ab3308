// DISKAB: which diskette drive, and the directory that stands for it.
#include <cstring>

#include "runtime/platform/cp866.h"
#include "runtime/platform/dos_error.h"
#include "runtime/platform/drives.h"
#include "runtime/platform/file_system.h"
#include "ui/dialogs/dialog_support.h"
#include "ui/dialogs/dialogs.h"
#include "ui/files/file_utils.h"

namespace velt {

using dialog::Pos;

namespace {

// 1 = A, 2 = B, 0 = Esc.
int AskDrive(Context& ctx) {
  Console& con = ctx.console();
  const dialog::Layout at = dialog::Layout::Read(ctx);
  const std::string cfr = dialog::TextVar(ctx, "CFR");
  // Both scopes last until the function returns, after the menu has given its answer. They unwind
  // in reverse order, the colour first and then the saved screen.
  dialog::ScreenSlotScope slot(con);
  dialog::ColorScope color(con, cfr);
  BOXTENJ(ctx, at.y_srm - 3, at.x_srm - 15, at.y_srm + 3, at.x_srm + 15, at.ibox);
  con.Write(Pos(at.y_srm - 1), Pos(at.x_srm - 8), "Укажите дисковод:"_cp);
  const int row = Pos(at.y_srm + 1);
  // Each label is three columns wide, so " A " ends two columns left of x_srm and " B " starts one
  // column right of it.
  return con.Menu({{row, Pos(at.x_srm - 4), " A ", {}}, {row, Pos(at.x_srm + 1), " B ", {}}}, 1);
}

// Takes the errno from PrepareDriveRoot. Retry and default are both offered, and DISKAB tells only
// retry apart from the rest.
ErrorInfo DriveError(const DriveRoot& drive, int err) {
  ErrorInfo e;
  e.gen_code = gen::kOpen;
  e.os_code = DosErrorCode(err);
  e.subsystem = "VELT";
  e.description = std::string("Дисковод "_cp) + drive.letter + std::string(": не готов"_cp);
  e.filename = drive.dir;
  e.operation = "DISKAB";
  e.can_retry = true;
  e.can_default = true;
  return e;
}

}  // namespace

std::string DISKAB(Context& ctx) {
  const int choice = AskDrive(ctx);
  if (choice == 0) return std::string();
  std::string work = ctx.areas().working_dir();
  // The unmapped drive directories lie in the working directory, so an empty one is replaced by
  // the current directory before any path is built from it.
  if (work.empty()) work = fs::CurrentDir();
  for (;;) {
    // Read again on each try: "Повторить" is the user inserting the medium.
    const DriveRoot drive = DiskDriveRoot(choice == 1 ? 'A' : 'B', work);
    const int rc = PrepareDriveRoot(drive);
    if (rc == 0) return drive.dir;
    // Every answer but retry ends in the same "" as Esc, so a caller cannot tell a refused drive
    // from a cancelled choice.
    if (ctx.RaiseError(DriveError(drive, rc)).action != ErrorResult::Action::kRetry)
      return std::string();
  }
}

}  // namespace velt
