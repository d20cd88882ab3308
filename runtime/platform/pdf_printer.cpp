/*
 * Collects the bytes of a print job and turns them into a numbered PDF file. Begin reserves the
 * next free number by creating an empty ".part" file, Finish lays the job out, writes the document
 * into that file and renames it, and Abandon removes it. The layout gathers the job in between,
 * and `active_` tells whether a job is open. WritePdf does the drawing: it picks a type size from
 * the widest line, cuts the sheets into pages and builds the document in memory.
 */
#include "runtime/platform/pdf_printer.h"

#include <fcntl.h>
#include <hpdf.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/platform/pdf_text_map.h"
#include "runtime/platform/cp866.h"
#include "runtime/platform/file_io.h"
#include "runtime/platform/file_system.h"

namespace velt {

namespace {

constexpr double kMargin = 36;  // half an inch on every side
constexpr double kLargestSize = 10, kSmallestSize = 4;
// Line pitch as a multiple of the type size: the height of the font's box
// glyphs, so that vertical frame lines join from one line to the next.
constexpr double kPitch = 1.17;
constexpr const char* kPart = ".part";

// "dir/out.pdf" -> {"dir/out", ".pdf"}.
std::pair<std::string, std::string> SplitExtension(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  const std::size_t dot = target.rfind('.');
  // A dot before the last slash belongs to a directory: "a.b/out" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {target, ""};
  return {target.substr(0, dot), target.substr(dot)};
}

std::string Numbered(const std::string& stem, const std::string& ext, long n) {
  char num[24];
  // Three digits are the least, not the most: 7 gives "-007" and 1000 gives "-1000".
  std::snprintf(num, sizeof num, "-%03ld", n);
  return stem + num + ext;
}

// The highest job number among "stem-NNN.ext" and "stem-NNN.ext.part".
long HighestJob(const std::string& stem, const std::string& ext) {
  const std::string dir = fs::DirName(stem), base = fs::BaseName(stem) + "-";
  long highest = 0;
  for (const std::string& name : fs::FindFiles(dir, base + "*")) {
    std::string rest = name.substr(base.size());
    // Unfinished jobs count as well, so their numbers are not given out again. With "out.pdf" as
    // target, "out-007.pdf.part" shrinks to "007.pdf", then to "007", and counts as 7.
    if (rest.size() > std::strlen(kPart) && rest.ends_with(kPart))
      rest.resize(rest.size() - std::strlen(kPart));
    if (rest.size() <= ext.size() || !fs::NamesEqual(rest.substr(rest.size() - ext.size()), ext))
      continue;
    rest.resize(rest.size() - ext.size());
    // Other files that share the stem, such as "out-7a.pdf", are passed over.
    if (rest.empty() || rest.find_first_not_of("0123456789") != std::string::npos) continue;
    highest = std::max(highest, std::strtol(rest.c_str(), nullptr, 10));
  }
  return highest;
}

struct HaruError {
  HPDF_STATUS code = HPDF_OK;
  HPDF_STATUS detail = 0;
};

void OnHaruError(HPDF_STATUS code, HPDF_STATUS detail, void* data) {
  auto* e = static_cast<HaruError*>(data);
  // Keeps the first error, as later ones may only follow from it.
  if (e->code == HPDF_OK) *e = {code, detail};
}

std::string HaruMessage(const HaruError& e) {
  char text[64];
  std::snprintf(text, sizeof text, "PDF library error 0x%04X (%u)", static_cast<unsigned>(e.code),
                static_cast<unsigned>(e.detail));
  return text;
}

// Writes all of `data` to `path` through the platform's file layer.
int WriteWhole(const std::string& path, const std::vector<HPDF_BYTE>& data) {
  // There is no O_CREAT, so the file has to exist; for a job, Begin has made it. O_TRUNC clears
  // what an earlier attempt left.
  int fd = fs::OpenFd(path.c_str(), O_WRONLY | O_TRUNC);
  if (fd < 0) return errno;
  int rc = fs::PWriteAll(fd, data.data(), data.size(), 0);
  if (rc == 0) rc = fs::DataSync(fd);
  // A failed close counts only when nothing failed before it, so the first error is the one
  // returned.
  if (::close(fd) != 0 && rc == 0) rc = errno;
  return rc;
}

}  // namespace

PdfPrinter::PdfPrinter(std::string target, std::string font)
    : target_(std::move(target)), font_(font.empty() ? kStandardPdfFont : std::move(font)) {}

PdfPrinter::~PdfPrinter() { Abandon(); }

bool PdfPrinter::Begin() {
  if (active_) return true;
  error_.clear();
  // Checked before a number is reserved, so a missing font is reported at the start of the job and
  // leaves no file behind.
  if (::access(font_.c_str(), R_OK) != 0) {
    error_ = font_ + ": " + std::strerror(errno);
    return false;
  }
  const auto [stem, ext] = SplitExtension(target_);
  for (long n = HighestJob(stem, ext) + 1;; ++n) {
    const std::string path = Numbered(stem, ext, n);
    // O_EXCL makes the creation fail when the name exists, so two processes cannot both reserve
    // the same number.
    int fd = fs::OpenFd((path + kPart).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd >= 0) {
      ::close(fd);
      job_path_ = path;
      break;
    }
    // Another copy of the program took the number a moment ago.
    if (errno == EEXIST) continue;
    error_ = path + kPart + ": " + std::strerror(errno);
    return false;
  }
  layout_ = PageLayout();
  active_ = true;
  return true;
}

bool PdfPrinter::Finish() {
  if (!active_) return true;
  error_.clear();
  const std::string part = job_path_ + kPart;
  // A job that printed nothing is a success and leaves no file.
  if (layout_.empty()) {
    Abandon();
    return true;
  }
  // On failure the job stays open with its layout, so Finish can be tried again; Abandon or the
  // destructor removes the part file.
  if (!WritePdf(layout_.Sheets(), layout_.widest(), font_, part, &error_)) return false;
  // The final name appears only once the document is fully written.
  if (int rc = fs::RenameFile(part, job_path_)) {
    error_ = job_path_ + ": " + std::strerror(rc);
    return false;
  }
  fs::SyncDirOf(job_path_);
  active_ = false;
  layout_ = PageLayout();
  return true;
}

void PdfPrinter::Abandon() {
  // After a successful Finish no job is open, so the destructor does nothing.
  if (!active_) return;
  fs::EraseFile(job_path_ + kPart);
  active_ = false;
  layout_ = PageLayout();
}

bool WritePdf(const std::vector<PrintedPage>& sheets, std::size_t widest, const std::string& font,
              const std::string& path, std::string* error) {
  // Declared before `free_doc` and so destroyed after it: the document holds a pointer to it for
  // its error handler.
  HaruError fault;
  HPDF_Doc pdf = HPDF_New(OnHaruError, &fault);
  if (!pdf) {
    *error = "PDF library: out of memory";
    return false;
  }
  struct Free {
    HPDF_Doc d;
    ~Free() { HPDF_Free(d); }
  } free_doc{pdf};

  HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
  HPDF_UseUTFEncodings(pdf);
  const char* name = HPDF_LoadTTFontFromFile(pdf, font.c_str(), HPDF_TRUE);
  HPDF_Font face = name ? HPDF_GetFont(pdf, name, "UTF-8") : nullptr;
  if (!face) {
    *error = font + ": " + HaruMessage(fault);
    return false;
  }
  // The advance of a character cell, per point of type size.
  const double advance = HPDF_Font_GetUnicodeWidth(face, 'M') / 1000.0;
  HPDF_Page probe = HPDF_AddPage(pdf);
  HPDF_Page_SetSize(probe, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT);
  const double width = HPDF_Page_GetWidth(probe), height = HPDF_Page_GetHeight(probe);
  const double room = width - 2 * kMargin;
  // With an advance of 0.6 and about 523 points of room, 80 columns would allow 10.9 and get 10,
  // 132 columns get 6.6, and 250 would need 3.5 but get 4, so their lines wrap after 218
  // characters.
  double size = kLargestSize;
  if (widest > 0 && advance > 0)
    size = std::clamp(room / (static_cast<double>(widest) * advance), kSmallestSize, kLargestSize);
  const double pitch = size * kPitch;
  // The cast rounds down, so a line that fits only in part goes to the next page.
  const auto rows = static_cast<std::size_t>((height - 2 * kMargin) / pitch);
  const auto columns = static_cast<std::size_t>(room / (size * advance));

  bool first = true;
  std::string utf8;
  for (const PrintedPage& lines : Paginate(sheets, std::max<std::size_t>(rows, 1),
                                           std::max<std::size_t>(columns, 1))) {
    // The page added for measuring becomes the first one; otherwise the document would open with a
    // blank page.
    HPDF_Page page = first ? probe : HPDF_AddPage(pdf);
    if (!first) HPDF_Page_SetSize(page, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT);
    first = false;
    HPDF_Page_BeginText(page);
    HPDF_Page_SetFontAndSize(page, face, static_cast<HPDF_REAL>(size));
    // The first base line sits one ascent (about 0.93 em) below the margin.
    double y = height - kMargin - size * 0.93;
    for (const std::string& line : lines) {
      if (!line.empty()) {
        utf8 = Cp866ToUtf8(line);
        HPDF_Page_TextOut(page, static_cast<HPDF_REAL>(kMargin), static_cast<HPDF_REAL>(y),
                          utf8.c_str());
      }
      // An empty line draws nothing but still takes its height.
      y -= pitch;
    }
    HPDF_Page_EndText(page);
  }
  // The error handler returns normally, so the drawing calls above go unchecked and their first
  // error is picked up here.
  if (fault.code != HPDF_OK) {
    *error = HaruMessage(fault);
    return false;
  }
  // The document is made in memory and written through the file layer, so
  // that a full disk shows as the printer's fault.
  if (HPDF_SaveToStream(pdf) != HPDF_OK) {
    *error = HaruMessage(fault);
    return false;
  }
  std::vector<HPDF_BYTE> bytes(HPDF_GetStreamSize(pdf));
  // Goes in as the size of the buffer and comes back as the number of bytes read, which has to
  // match. Reaching the end of the stream is no error.
  HPDF_UINT32 got = static_cast<HPDF_UINT32>(bytes.size());
  const HPDF_STATUS read = bytes.empty() ? HPDF_OK : HPDF_ReadFromStream(pdf, bytes.data(), &got);
  if ((read != HPDF_OK && read != HPDF_STREAM_EOF) || got != bytes.size()) {
    *error = "PDF library: the document could not be read back";
    return false;
  }
  // The text map is applied to the finished document, so the changed bytes, with their own length,
  // are what gets written.
  const std::string fixed = WithIdentityTextMap(std::string(bytes.begin(), bytes.end()));
  bytes.assign(fixed.begin(), fixed.end());
  if (int rc = WriteWhole(path, bytes)) {
    *error = path + ": " + std::strerror(rc);
    return false;
  }
  return true;
}

}  // namespace velt
