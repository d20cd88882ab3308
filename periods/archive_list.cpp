/*
 * Finds the months stored under a directory and lets the user pick one. ArchiveMonths turns
 * directory names into sorted first-of-month dates; DATEARH builds one label per date and maps the
 * picked row back by position, so both lists must keep the same order. An unreadable directory
 * simply gives an empty list.
 */
#include "periods/archive_list.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "core/memvars.h"
#include "periods/period_support.h"
#include "runtime/platform/cp866.h"
#include "runtime/widgets/pick_list.h"
#include "ui/dialogs/dialog_support.h"
#include "ui/dialogs/dialogs.h"

namespace velt {
namespace {

constexpr std::string_view kReading = "Читаю список архивов..."_cp;
constexpr std::string_view kTitle = " А Р Х И В "_cp;

bool Digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// "YYYY.MM" and a valid month, else an empty date.
Date MonthOfName(std::string_view name) {
  // The shape is checked first so that std::stoi gets only digits and can't throw. "1996.13"
  // passes this test but is refused by IsValidYmd below.
  if (name.size() != 7 || name[4] != '.' || !Digits(name.substr(0, 4)) || !Digits(name.substr(5, 2)))
    return Date();
  const int year = std::stoi(std::string(name.substr(0, 4)));
  const int month = std::stoi(std::string(name.substr(5, 2)));
  return IsValidYmd(year, month, 1) ? Date::FromYmd(year, month, 1) : Date();
}

// The entry type usually saves a stat call. Some file systems report DT_UNKNOWN, and a link needs
// its target examined; stat follows it, so a link to a directory counts as one.
bool IsPlainDirectory(const std::string& dir, const dirent* e) {
  if (e->d_type == DT_DIR) return true;
  if (e->d_type != DT_UNKNOWN && e->d_type != DT_LNK) return false;
  struct stat st;
  return ::stat((dir + "/" + e->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::vector<Date> ArchiveMonths(const std::string& dir) {
  std::vector<Date> out;
  // Callers append "/" and the month to the directory, so an empty one stands for the root.
  const std::string path = dir.empty() ? std::string("/") : dir;
  DIR* d = ::opendir(path.c_str());
  if (!d) return out;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
    Date m = MonthOfName(name);
    if (m.empty() || !IsPlainDirectory(path, e)) continue;
    out.push_back(m);
  }
  ::closedir(d);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::string ArchiveLabel(Context& ctx, const Date& d) {
  std::string year = std::to_string(d.year());
  year = std::string(year.size() < 4 ? 4 - year.size() : 0, ' ') + year;
  return " " + core::ArrayText(ctx, "MONTH", d.month()) + " " + year + " ";
}

Date DATEARH(Context& ctx, const std::string& disk_path) {
  ProcScope proc(ctx, "DATEARH", __LINE__);
  Console& con = ctx.console();
  const std::string color = con.color().text;
  const std::string screen = SaveScreen(ctx);
  MSGWRITE(ctx, kReading);
  std::vector<Date> months = ArchiveMonths(disk_path);
  std::vector<std::string> labels;
  for (const Date& m : months) labels.push_back(ArchiveLabel(ctx, m));
  RestoreScreen(ctx, screen);

  const int y = core::IntVar(ctx, "Y_SRM"), x = core::IntVar(ctx, "X_SRM");
  con.SetColor(core::TextVar(ctx, "CDICT"));
  BOXTENJ(ctx, y - 10, x - 8, y + 10, x + 8, core::TextVar(ctx, "IBOX"));
  con.SetColor(core::TextVar(ctx, "CL"));
  // Dividing by 2.0 keeps the half column: with x = 40 and 11 characters, 34.5 is cut to 34 and
  // the title fills columns 35 to 45, centred on 40.
  con.Write(y - 10, static_cast<int>(x - kTitle.size() / 2.0) + 1, kTitle);
  con.SetColor(core::TextVar(ctx, "CDICT"));
  int k = PickList(ctx, y - 9, x - 7, y + 9, x + 7, labels, 1);
  RestoreScreen(ctx, screen);
  con.SetColor(color);
  // PickList counts rows from 1, hence the k - 1.
  return k > 0 ? months[static_cast<std::size_t>(k - 1)] : Date();
}

}  // namespace velt
