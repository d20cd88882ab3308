#include "ui/editor/findfile.h"

#include <algorithm>
#include <vector>

#include "runtime/console/key_codes.h"
#include "runtime/platform/cp866.h"
#include "runtime/platform/file_system.h"
#include "runtime/value/trim.h"
#include "runtime/widgets/get_read.h"
#include "runtime/widgets/pick_list.h"
#include "ui/dialogs/dialog_support.h"
#include "ui/dialogs/dialogs.h"
#include "ui/editor/text_file.h"

namespace velt {
namespace {

constexpr std::string_view kTitle = " И М Я  Ф А Й Л А "_cp;
constexpr std::string_view kNoFiles = "Нет файлов "_cp;
constexpr std::size_t kNameWidth = 41;

// The ordinary files matching a pattern, as names to give back: bare for the
// working directory, with the pattern's directory part otherwise. Hidden
// files (a leading dot) are left out, as the directory listings of the
// program leave them out.
std::vector<std::string> MatchingFiles(Context& ctx, const std::string& pattern) {
  const bool in_dir = fs::HasDirectory(pattern);
  const std::string prefix = in_dir ? pattern.substr(0, pattern.rfind('/') + 1) : std::string();
  const std::string dir = in_dir ? UserFilePath(ctx, prefix) : UserFilePath(ctx, "");
  std::vector<std::string> out;
  for (const std::string& name : fs::FindFiles(dir, fs::BaseName(pattern))) {
    if (name.empty() || name[0] == '.') continue;
    if (!IsOrdinaryFile(fs::JoinPath(dir, name))) continue;
    out.push_back(prefix + name);
  }
  return out;
}

}  // namespace

std::string FINDFILE(Context& ctx, std::string_view name_file) {
  Console& con = ctx.console();
  const dialog::Layout at = dialog::Layout::Read(ctx);
  const std::string cfr = dialog::TextVar(ctx, "CFR");
  dialog::ColorScope color(con, cfr);
  dialog::ScreenSlotScope slot(con);
  const int y = dialog::Pos(at.y_srm), x = dialog::Pos(at.x_srm);

  BOXTENJ(ctx, y - 1, x - 21, y + 1, x + 21, at.ibox);
  color.Set(dialog::TextVar(ctx, "CL"));
  con.Write(y - 1, dialog::Pos(at.x_srm - kTitle.size() / 2.0), kTitle);
  color.Set(cfr);

  std::string padded(name_file.substr(0, std::min(name_file.size(), kNameWidth)));
  padded.resize(kNameWidth, ' ');
  Value name = Value::Char(padded);
  const int old_cursor = con.cursor();
  con.SetCursor(1);
  const int end = EditValue(ctx, y, x - 20, name);
  con.SetCursor(old_cursor);
  if (end == key::kEsc) return {};

  const std::string typed = AllTrim(name.str());
  if (typed.find_first_of("*?") == std::string::npos) return typed;

  const std::vector<std::string> files = MatchingFiles(ctx, typed);
  if (files.empty()) {
    // Said, not silently dropped: the user typed a pattern for a reason.
    MSGWRITE(ctx, std::string(kNoFiles) + typed.substr(0, 40));
    con.InKey(0);
    return {};
  }
  BOXTENJ(ctx, y - 10, x - 7, y + 10, x + 6, at.ibox);
  const int k = PickList(ctx, y - 9, x - 6, y + 9, x + 5, files);
  return k == 0 ? std::string() : AllTrim(files[static_cast<std::size_t>(k) - 1]);
}

}  // namespace velt
