#include "runtime/platform/printer_port.h"

#include <csignal>
#include <cstdlib>

#include "runtime/platform/cp866.h"

namespace velt {

namespace {

bool EndsWithPdf(std::string_view s) {
  if (s.size() < 4) return false;
  std::string_view ext = s.substr(s.size() - 4);
  return ext[0] == '.' && (ext[1] | 0x20) == 'p' && (ext[2] | 0x20) == 'd' && (ext[3] | 0x20) == 'f';
}

}  // namespace

PrinterPort::PrinterPort(std::string_view setup, std::string workdir, std::string pdf_font) {
  if (setup.empty()) {
    mode_ = Mode::kUtf8File;
    target_ = workdir.empty() ? "lpt1.txt" : workdir + "/lpt1.txt";
  } else if (setup[0] == '|') {
    mode_ = Mode::kPipe;
    target_ = std::string(setup.substr(1));
  } else if (EndsWithPdf(setup)) {
    mode_ = Mode::kPdf;
    target_ = std::string(setup);
    pdf_ = std::make_unique<PdfPrinter>(target_, std::move(pdf_font));
  } else {
    mode_ = Mode::kRawFile;
    target_ = std::string(setup);
  }
}

std::unique_ptr<PrinterPort> PrinterPort::FromEnvironment() {
  const char* v = std::getenv("VELT_LPT1");
  const char* font = std::getenv("VELT_PDF_FONT");
  return std::make_unique<PrinterPort>(v ? std::string_view(v) : std::string_view(), "",
                                       font ? font : "");
}

PrinterPort::~PrinterPort() {
  // A job still open when the program ends is written as far as it went.
  Close();
}

bool PrinterPort::Open() {
  if (pdf_) {
    failed_ = !pdf_->Begin();
    return !failed_;
  }
  if (file_) return true;
  if (mode_ == Mode::kPipe) {
    // A command that exits early must give a write error, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    file_ = popen(target_.c_str(), "w");
  } else {
    file_ = std::fopen(target_.c_str(), "ab");
  }
  // Unbuffered: every write reaches the sink at once and tells how much of
  // it went out.
  if (file_) std::setvbuf(file_, nullptr, _IONBF, 0);
  failed_ = file_ == nullptr;
  return file_ != nullptr;
}

int PrinterPort::Write(std::string_view bytes, std::size_t* written, bool hold) {
  if (written) *written = 0;
  if (!Open()) return printer_status::kIoError;
  if (pdf_) {
    // The pages are made in memory; the document is written when the job ends.
    pdf_->Feed(bytes);
    if (written) *written = bytes.size();
    return printer_status::kReady;
  }
  // Bytes held from before go first; while they cannot be written these
  // are not taken.
  if ((!hold || held_.size() >= kHeld) && !SendHeld()) return printer_status::kIoError;
  if (hold) {
    if (mode_ == Mode::kUtf8File)
      held_ += Cp866ToUtf8(bytes);
    else
      held_.append(bytes);
    if (written) *written = bytes.size();
    return printer_status::kReady;
  }
  std::string utf8;
  std::string_view out = bytes;
  if (mode_ == Mode::kUtf8File) {
    utf8 = Cp866ToUtf8(bytes);
    out = utf8;
  }
  std::size_t done = std::fwrite(out.data(), 1, out.size(), file_);
  bool ok = done == out.size() && std::fflush(file_) == 0;
  if (written) {
    if (ok || mode_ != Mode::kUtf8File) {
      *written = ok ? bytes.size() : done;
    } else {
      // The source bytes whose whole UTF-8 form went out.
      std::size_t n = 0, len = 0;
      while (n < bytes.size()) {
        std::size_t one = Cp866ToUtf8(bytes.substr(n, 1)).size();
        if (len + one > done) break;
        len += one;
        ++n;
      }
      *written = n;
    }
  }
  if (!ok) {
    CloseFile();
    failed_ = true;
    return printer_status::kIoError;
  }
  failed_ = false;
  return printer_status::kReady;
}

bool PrinterPort::SendHeld() {
  if (held_.empty()) return true;
  if (!Open()) return false;
  std::size_t done = std::fwrite(held_.data(), 1, held_.size(), file_);
  const bool ok = done == held_.size() && std::fflush(file_) == 0;
  held_.erase(0, done);
  if (ok) {
    failed_ = false;
    return true;
  }
  CloseFile();
  failed_ = true;
  return false;
}

void PrinterPort::CloseFile() {
  if (!file_) return;
  if (mode_ == Mode::kPipe)
    pclose(file_);
  else
    std::fclose(file_);
  file_ = nullptr;
}

bool PrinterPort::Close() {
  if (pdf_) {
    failed_ = !pdf_->Finish();
    return !failed_;
  }
  const bool sent = SendHeld();
  CloseFile();
  return sent;
}

void PrinterPort::Discard() {
  if (pdf_) {
    pdf_->Abandon();
    failed_ = false;
    return;
  }
  held_.clear();
  CloseFile();
}

std::string PrinterPort::error() const { return pdf_ && failed_ ? pdf_->error() : std::string(); }

}  // namespace velt
