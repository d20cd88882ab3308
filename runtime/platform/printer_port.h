// The printer port LPT1 as a byte sink, chosen by the environment variable
// VELT_LPT1:
//   unset or empty  append to "lpt1.txt" in the working directory, CP866
//                   converted to UTF-8 (control bytes such as form feeds kept);
//   "|command"      the bytes are piped, raw CP866, to a shell command that
//                   is started on the first byte and ends with Close();
//   anything else   a device or file path that receives raw CP866 bytes.
// Every write returns the printer status of the PC printer service.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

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
  enum class Mode { kUtf8File, kRawFile, kPipe };

  // `setup` as VELT_LPT1 would hold it; `workdir` is where "lpt1.txt" goes
  // ("" = the current directory).
  PrinterPort(std::string_view setup, std::string workdir = "");
  // From the environment variable.
  static std::unique_ptr<PrinterPort> FromEnvironment();
  ~PrinterPort();
  PrinterPort(const PrinterPort&) = delete;
  PrinterPort& operator=(const PrinterPort&) = delete;

  // Sends the bytes; returns kReady, or kIoError when they could not be
  // written (the sink cannot be opened, the disk is full, the pipe closed).
  // `written`, when given, receives how many of the bytes reached the sink
  // (all of them on kReady), so that a retry goes on from the first lost one.
  int Write(std::string_view bytes, std::size_t* written = nullptr);
  // The status without printing: kReady, or kIoError after a failed open.
  int Status() const { return failed_ ? printer_status::kIoError : printer_status::kReady; }
  // Ends the output: closes the file or the pipe (the command finishes).
  // The next write opens it again. Never throws.
  void Close();

  Mode mode() const { return mode_; }
  const std::string& target() const { return target_; }

 private:
  bool Open();
  Mode mode_;
  std::string target_;  // path or command
  FILE* file_ = nullptr;
  bool failed_ = false;
};

}  // namespace velt
