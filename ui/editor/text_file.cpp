/*
 * Moves text between files and the editor, which holds CP866 with CR LF line ends and 0x8D LF
 * where it wrapped a line. ReadTextFile loads the whole file and lets LooksLikeUtf8Text decide
 * whether to convert it; bytes that fail the test are taken as CP866 unchanged. WriteTextFile
 * converts when UTF-8 was chosen. Both return 0 or an errno value, which FileErrorReason turns
 * into words for the user.
 */
#include "ui/editor/text_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/expr/context.h"
#include "runtime/platform/cp866.h"
#include "runtime/platform/file_io.h"
#include "runtime/platform/file_system.h"

namespace velt {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Decodes one UTF-8 sequence at `i`; false when it is not a valid one.
bool DecodeUtf8(std::string_view s, std::size_t& i, char32_t& cp) {
  const auto b = static_cast<unsigned char>(s[i]);
  int extra = 0;
  char32_t min = 0;
  if (b < 0x80) {
    cp = b;
    ++i;
    return true;
  } else if ((b & 0xE0) == 0xC0) {
    cp = b & 0x1F, extra = 1, min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    cp = b & 0x0F, extra = 2, min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    cp = b & 0x07, extra = 3, min = 0x10000;
  } else {
    return false;
  }
  // The last byte needed is at i + extra, so a sequence cut off by the end of the text fails. `i`
  // moves on success alone; after a failure the caller decides how far to skip.
  if (i + static_cast<std::size_t>(extra) >= s.size()) return false;
  for (int k = 1; k <= extra; ++k) {
    const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((c & 0xC0) != 0x80) return false;
    // Each continuation byte adds six bits: D0 96 gives 0x10, then 0x10 << 6 | 0x16 = 0x416.
    cp = (cp << 6) | (c & 0x3F);
  }
  // `min` rejects overlong forms: C1 81 decodes to 0x41, which fits in one byte. Surrogates and
  // values past 0x10FFFF are no characters either.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  i += static_cast<std::size_t>(extra) + 1;
  return true;
}

}  // namespace

std::string UserFilePath(Context& ctx, std::string_view name) {
  const std::string n(name);
  std::string path = n;
  if (n.empty() || n[0] != '/') {
    std::string dir = ctx.areas().working_dir();
    if (dir.empty()) dir = fs::CurrentDir();
    path = fs::JoinPath(dir, n);
  }
  // With no match the path stays as built, so an export can name a file that does not exist yet.
  if (std::optional<std::string> found = fs::ResolveCaseInsensitive(path)) return *found;
  return path;
}

bool IsOrdinaryFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool LooksLikeUtf8Text(std::string_view s) {
  if (s.substr(0, kBom.size()) == kBom) s.remove_prefix(kBom.size());
  bool beyond_ascii = false;
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    if (!DecodeUtf8(s, i, cp)) return false;
    if (cp >= 0x80) {
      // One character without a CP866 code rules the whole text out, so a text that passes is
      // converted without dropping characters.
      if (UnicodeToCp866(cp) < 0) return false;
      beyond_ascii = true;
    }
  }
  // Pure ASCII gives false: its bytes mean the same in CP866 and need no conversion.
  return beyond_ascii;
}

std::string Utf8ToEditorText(std::string_view s) {
  if (s.substr(0, kBom.size()) == kBom) s.remove_prefix(kBom.size());
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    if (!DecodeUtf8(s, i, cp)) {
      ++i;  // not UTF-8 here: dropped, as a character without a CP866 code is
      continue;
    }
    if (cp == '\n') {
      // Adds the CR just where it is missing: LF becomes CR LF, and an existing CR LF is not
      // doubled.
      if (out.empty() || out.back() != '\r') out += '\r';
      out += '\n';
      continue;
    }
    const int c = cp < 0x80 ? static_cast<int>(cp) : UnicodeToCp866(cp);
    if (c >= 0) out += static_cast<char>(c);
  }
  return out;
}

std::string EditorTextToUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size() * 2);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    const bool next_lf = i + 1 < s.size() && s[i + 1] == '\n';
    // Both bytes are dropped and nothing replaces them, so the wrapped lines join up. Without an
    // LF after it, 0x8D is a letter and goes through the table.
    if (c == 0x8D && next_lf) {  // a soft break: the paragraph goes on
      ++i;
    } else if (c == '\r' && next_lf) {
      out += '\n';
      ++i;
    } else if (c < 0x20) {
      out += static_cast<char>(c);  // line feeds, tabs, form feeds stay controls
    } else {
      AppendUtf8(out, kCp866ToUnicode[c]);
    }
  }
  return out;
}

int ReadTextFile(const std::string& path, std::string* text) {
  // Opening a directory for reading succeeds on Linux, so it is turned away here by name.
  if (fs::IsDirectory(path)) return EISDIR;
  const int fd = fs::OpenFd(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  std::string data;
  char buf[65536];
  for (;;) {
    const int64_t n = fs::Io().Read(fd, buf, sizeof buf);
    if (n < 0) {
      // Read returns its error as a negative errno value; an interrupted read is simply tried
      // again.
      if (n == -EINTR) continue;
      ::close(fd);
      return static_cast<int>(-n);
    }
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  *text = LooksLikeUtf8Text(data) ? Utf8ToEditorText(data) : std::move(data);
  return 0;
}

int WriteTextFile(const std::string& path, std::string_view text, TextEncoding enc) {
  if (fs::IsDirectory(path)) return EISDIR;
  if (fs::Exists(path) && ::access(path.c_str(), W_OK) != 0) return errno;
  const std::string bytes = enc == TextEncoding::kUtf8 ? EditorTextToUtf8(text) : std::string(text);
  // Commit is reached after Create and Write have both returned 0; an earlier error goes straight
  // back to the caller.
  fs::AtomicFile f;
  if (int err = f.Create(path)) return err;
  if (int err = f.Write(bytes.data(), bytes.size())) return err;
  return f.Commit();
}

std::string_view FileErrorReason(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
      return "нет доступа"_cp;
    case EROFS:
      return "только для чтения"_cp;
    case ENOENT:
    case ENOTDIR:
      return "нет такого каталога"_cp;
    case EISDIR:
      return "это каталог"_cp;
    case ENOSPC:
    case EDQUOT:
      return "нет места на диске"_cp;
    case ENAMETOOLONG:
      return "слишком длинное имя"_cp;
    default:
      return "ошибка ввода-вывода"_cp;
  }
}

}  // namespace velt
