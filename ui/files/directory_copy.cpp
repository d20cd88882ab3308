// COPYS and DELES: a walk over the ordinary files of a directory with a
// countdown box per file.
#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <vector>

#include "runtime/platform/cp866.h"
#include "runtime/platform/drives.h"
#include "runtime/platform/dos_error.h"
#include "runtime/platform/file_system.h"
#include "ui/dialogs/dialogs.h"
#include "ui/files/file_utils.h"

namespace velt {

namespace {

// Plain files only: no directories, devices or links to them, and no hidden
// (dot) files, among which the temporaries of an interrupted atomic write.
std::vector<std::string> OrdinaryFiles(const std::string& dir, const std::string& model) {
  std::vector<std::string> out;
  for (std::string& name : fs::FindFiles(dir, model)) {
    if (name.empty() || name[0] == '.') continue;
    struct stat st;
    if (::stat(fs::JoinPath(dir, name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    out.push_back(std::move(name));
  }
  return out;
}

// "Копиpую -   5": the label and the count right-aligned in 4 columns, as
// STR(n, 4) writes it.
std::string Countdown(std::string_view label, std::size_t left) {
  std::string n = left > 9999 ? std::string("****") : std::to_string(left);
  return std::string(label) + std::string(n.size() < 4 ? 4 - n.size() : 0, ' ') + n;
}

// Runs `op` on each file with its countdown box. A failure goes to the error
// handler: retry does the file again, anything else goes on with the next.
void WalkFiles(Context& ctx, std::string_view label, const std::vector<std::string>& files,
               const std::function<int(const std::string&)>& op,
               const std::function<ErrorInfo(const std::string&, int)>& describe) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    MSGWRITE(ctx, Countdown(label, files.size() - i));
    for (;;) {
      const int rc = op(files[i]);
      if (rc == 0) break;
      if (ctx.RaiseError(describe(files[i], rc)).action != ErrorResult::Action::kRetry) break;
    }
  }
}

ErrorInfo FileError(int gen_code, std::string_view description, std::string file, int err,
                    const char* operation) {
  ErrorInfo e;
  e.gen_code = gen_code;
  e.os_code = DosErrorCode(err);
  e.subsystem = "VELT";
  e.description = std::string(description);
  e.filename = std::move(file);
  e.operation = operation;
  e.can_retry = true;
  e.can_default = true;
  return e;
}

}  // namespace

// Stored expressions name the directories: the utilities act only inside the
// working directory (its period directories included) and the directories
// standing for the diskette drives. Anything else is refused, untouched.
bool DirectoryAllowed(Context& ctx, const std::string& dir, const char* operation) {
  const std::string& work = ctx.areas().working_dir();
  const std::vector<std::string> roots = {work, DiskDriveRoot('A', work).dir,
                                          DiskDriveRoot('B', work).dir};
  if (fs::IsInside(dir.empty() ? "." : dir, roots)) return true;
  ErrorInfo e = FileError(gen::kOpen, "Каталог вне рабочего каталога и дисководов"_cp, dir, EACCES,
                          operation);
  e.can_retry = false;
  ctx.RaiseError(e);
  return false;
}

void COPYS(Context& ctx, std::string_view model, std::string_view src_path,
           std::string_view dst_path) {
  const std::string src(src_path), dst(dst_path);
  if (!DirectoryAllowed(ctx, src, "COPYS") || !DirectoryAllowed(ctx, dst, "COPYS")) return;
  // A file of the same name in another case is the one replaced, as on DOS.
  auto target = [&](const std::string& name) {
    std::string path = fs::JoinPath(dst, name);
    return fs::ResolveCaseInsensitive(path).value_or(path);
  };
  WalkFiles(
      ctx, "Копиpую -"_cp, OrdinaryFiles(src, std::string(model)),
      [&](const std::string& name) { return fs::CopyFile(fs::JoinPath(src, name), target(name)); },
      [&](const std::string& name, int err) {
        return FileError(gen::kCreate, "Ошибка копирования файла"_cp, target(name), err, "COPYS");
      });
}

void DELES(Context& ctx, std::string_view model, std::string_view del_path) {
  const std::string dir(del_path);
  if (!DirectoryAllowed(ctx, dir, "DELES")) return;
  WalkFiles(
      ctx, "Удаляю -"_cp, OrdinaryFiles(dir, std::string(model)),
      [&](const std::string& name) {
        const int rc = fs::EraseFile(fs::JoinPath(dir, name));
        return rc == ENOENT ? 0 : rc;  // already gone is what we wanted
      },
      [&](const std::string& name, int err) {
        return FileError(gen::kWrite, "Ошибка удаления файла"_cp, fs::JoinPath(dir, name), err,
                         "DELES");
      });
}

}  // namespace velt
