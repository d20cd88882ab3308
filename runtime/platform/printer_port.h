// The printer port LPT1 as a byte sink, chosen by the environment variable
// VELT_LPT1:
//   unset or empty  append to "lpt1.txt" in the working directory, CP866
//                   converted to UTF-8 (control bytes such as form feeds kept);
//   "|command"      the bytes are piped, raw CP866, to a shell command that
//                   is started on the first byte and ends with Close();
//   "NAME.pdf"      every print job becomes a numbered PDF document beside
//                   NAME.pdf (pdf_printer.h); the font is VELT_PDF_FONT, or
//                   DejaVu Sans Mono where Debian installs it;
//   anything else   a device or file path that receives raw CP866 bytes.
// Every write returns the printer status of the PC printer service.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/platform/pdf_printer.h"

namespace velt {

namespace printer_status {
inline constexpr int kTimeOut = 0x01;
inline constexpr int kIoError = 0x08;
inline constexpr int kSelected = 0x10;
inline constexpr int kOutOfPaper = 0x20;
inline constexpr int kNotBusy = 0x80;
inline constexpr int kReady = kSelected | kNotBusy;
}  // namespace printer_status

class PrinterPort {
 public:
  enum class Mode { kUtf8File, kRawFile, kPipe, kPdf };

  // `setup` as VELT_LPT1 would hold it; `workdir` is where "lpt1.txt" goes
  // ("" = the current directory); `pdf_font` the font of PDF documents
  // ("" = the standard one).
  PrinterPort(std::string_view setup, std::string workdir = "", std::string pdf_font = "");
  // From the environment variable.
  static std::unique_ptr<PrinterPort> FromEnvironment();
  ~PrinterPort();
  PrinterPort(const PrinterPort&) = delete;
  PrinterPort& operator=(const PrinterPort&) = delete;

  // Sends the bytes; returns kReady, or kIoError when they could not be
  // written (the sink cannot be opened, the disk is full, the pipe closed).
  // `written`, when given, receives how many of the bytes reached the sink
  // (all of them on kReady), so that a retry goes on from the first lost one.
  // With `hold` the bytes may wait in the port (up to kHeld bytes) and go
  // out with later ones; they count as written. Held bytes that cannot be
  // written stay held: the write that met the fault returns kIoError, and
  // the next write or Close tries them again first, so that nothing is lost
  // or sent twice.
  int Write(std::string_view bytes, std::size_t* written = nullptr, bool hold = false);
  static constexpr std::size_t kHeld = 64 * 1024;
  // The status without printing: kReady, or kIoError after a failed open.
  int Status() const { return failed_ ? printer_status::kIoError : printer_status::kReady; }
  // Ends the output: writes the held bytes and closes the file or the pipe
  // (the command finishes), or writes the job's PDF document. The next write
  // opens it again. False when the held bytes or the document could not be
  // written (the reason in error()): the job is kept, so that Close may be
  // tried again or Discard drop it. Never throws.
  bool Close();
  // Ends the output, dropping a PDF job that could not be written.
  void Discard();
  // Why the last open or close failed ("" when it did not).
  std::string error() const;

  Mode mode() const { return mode_; }
  const std::string& target() const { return target_; }
  // The PDF document of the job under way or of the last one (kPdf only).
  std::string pdf_path() const { return pdf_ ? pdf_->job_path() : std::string(); }

 private:
  bool Open();
  // Sends the held bytes; false (the file closed, the rest still held) when
  // they could not all be written.
  bool SendHeld();
  void CloseFile();
  Mode mode_;
  std::string target_;  // path or command
  FILE* file_ = nullptr;
  std::string held_;  // bytes as the sink takes them (UTF-8 for kUtf8File)
  std::unique_ptr<PdfPrinter> pdf_;
  bool failed_ = false;
};

}  // namespace velt
