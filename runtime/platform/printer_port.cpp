#include "runtime/platform/printer_port.h"

#include <csignal>
#include <cstdlib>

#include "runtime/platform/cp866.h"

namespace velt {

PrinterPort::PrinterPort(std::string_view setup, std::string workdir) {
  if (setup.empty()) {
    mode_ = Mode::kUtf8File;
    target_ = workdir.empty() ? "lpt1.txt" : workdir + "/lpt1.txt";
  } else if (setup[0] == '|') {
    mode_ = Mode::kPipe;
    target_ = std::string(setup.substr(1));
  } else {
    mode_ = Mode::kRawFile;
    target_ = std::string(setup);
  }
}

std::unique_ptr<PrinterPort> PrinterPort::FromEnvironment() {
  const char* v = std::getenv("VELT_LPT1");
  return std::make_unique<PrinterPort>(v ? std::string_view(v) : std::string_view());
}

PrinterPort::~PrinterPort() { Close(); }

bool PrinterPort::Open() {
  if (file_) return true;
  if (mode_ == Mode::kPipe) {
    // A command that exits early must give a write error, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    file_ = popen(target_.c_str(), "w");
  } else {
    file_ = std::fopen(target_.c_str(), "ab");
  }
  failed_ = file_ == nullptr;
  return file_ != nullptr;
}

int PrinterPort::Write(std::string_view bytes) {
  if (!Open()) return printer_status::kIoError;
  std::string utf8;
  std::string_view out = bytes;
  if (mode_ == Mode::kUtf8File) {
    utf8 = Cp866ToUtf8(bytes);
    out = utf8;
  }
  // Flushed at once: the printer service reports each byte's fate.
  bool ok = std::fwrite(out.data(), 1, out.size(), file_) == out.size() && std::fflush(file_) == 0;
  if (!ok) {
    failed_ = true;
    Close();
    failed_ = true;
    return printer_status::kIoError;
  }
  failed_ = false;
  return printer_status::kReady;
}

void PrinterPort::Close() {
  if (!file_) return;
  if (mode_ == Mode::kPipe)
    pclose(file_);
  else
    std::fclose(file_);
  file_ = nullptr;
}

}  // namespace velt
