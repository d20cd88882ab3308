// The printer as PDF documents: every print job becomes one A4 document in a
// monospace font that has the Cyrillic letters and the box-drawing
// characters, embedded (DejaVu Sans Mono). Pages follow the rules of
// page_layout.h: a new page at each form feed and when a page is full.
//
// Jobs are numbered files beside the configured name: "out.pdf" gives
// "out-001.pdf", "out-002.pdf", ...; a job takes the number after the highest
// one present, so an earlier job is never overwritten (not even one whose
// predecessor was deleted). While a job prints, its file exists as
// "out-NNN.pdf.part" (the reservation, which also proves the directory
// writable); the finished document is renamed to "out-NNN.pdf", so that name
// only ever holds a whole document.
//
// The type size is the largest, up to 10 points, at which the job's widest
// line fits the width of the page (down to 4 points; longer lines wrap), and
// a page holds as many lines as fit at that size (65 at 10 points).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "runtime/platform/page_layout.h"

namespace velt {

inline constexpr const char* kStandardPdfFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

class PdfPrinter {
 public:
  // `target`: the configured name ("dir/out.pdf"); `font`: a TrueType file
  // ("" = kStandardPdfFont).
  PdfPrinter(std::string target, std::string font);
  ~PdfPrinter();  // an unfinished job is dropped
  PdfPrinter(const PdfPrinter&) = delete;
  PdfPrinter& operator=(const PdfPrinter&) = delete;

  // Starts a job: reserves the next number. False, with the reason in
  // error(), when the reservation cannot be written or the font not read.
  bool Begin();
  bool active() const { return active_; }
  // Bytes of the job (CP866). REQUIRES: active().
  void Feed(std::string_view bytes) { layout_.Feed(bytes); }
  // Writes the document and ends the job. False, with the reason in error(),
  // when it could not be written: the job stays active (its pages kept), so
  // Finish may be tried again, or Abandon drop it. A job with nothing
  // printed on it ends without a document.
  bool Finish();
  // Ends the job without a document.
  void Abandon();

  const std::string& error() const { return error_; }
  // The document of the job under way, or of the last one finished.
  const std::string& job_path() const { return job_path_; }

 private:
  std::string target_, font_, job_path_, error_;
  PageLayout layout_;
  bool active_ = false;
};

// Writes pages in the font to `path` as a PDF document (A4); false with the
// reason in *error. The size and the lines per page as PdfPrinter says.
bool WritePdf(const std::vector<PrintedPage>& sheets, std::size_t widest,
              const std::string& font, const std::string& path, std::string* error);

}  // namespace velt
