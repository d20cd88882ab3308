// The printer as the program sees it: SET PRINTER ON/OFF (? output copied to
// it), SET PRINTER TO (another sink), @...SAY with the device on the printer
// (moves the print head to prow/pcol), form feed, and the byte output with
// status that the print engine's PRINTCHAR uses.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/platform/printer_port.h"

namespace velt {

class Printer {
 public:
  // Without a port the LPT1 of the environment is opened on first use.
  Printer() = default;
  explicit Printer(std::unique_ptr<PrinterPort> port) : port_(std::move(port)) {}

  // SET PRINTER TO <setup>: a sink spelled as VELT_LPT1 is ("" = back to LPT1
  // of the environment).
  void SetTarget(std::string_view setup);
  void SetPort(std::unique_ptr<PrinterPort> port) { port_ = std::move(port); }

  void SetOn(bool on) { on_ = on; }  // SET PRINTER ON/OFF
  bool on() const { return on_; }

  // One byte through the printer service: the status byte (printer_status).
  int PrintByte(unsigned char b);
  // A run of bytes as one call of the service: the status, and in *sent how
  // many of them went out (all unless the status has kIoError/kOutOfPaper).
  // With `hold` the port may keep them back to send with later runs (see
  // PrinterPort::Write); EndJob sends what is held.
  int PrintRun(std::string_view bytes, std::size_t* sent, bool hold = false);
  // Tests: a sink standing for the port (same contract as PrintRun).
  using Sink = std::function<int(std::string_view bytes, std::size_t* sent)>;
  void SetSink(Sink sink) { sink_ = std::move(sink); }
  int Status();
  // Text to the printer, keeping prow/pcol; false when a write failed.
  bool Print(std::string_view text);
  // @ row, col SAY to the printer: a row above the head ejects the page first,
  // then line feeds and blanks bring the head to row/col.
  bool SayAt(int row, int col, std::string_view text);
  bool Eject();  // form feed; prow and pcol become 0
  // Ends a print job (a piped command runs to its end, a PDF document is
  // written). False when the job's document could not be written: the job
  // is kept for another EndJob, or DiscardJob drops it.
  bool EndJob();
  void DiscardJob();

  int prow() const { return prow_; }
  int pcol() const { return pcol_; }
  void SetPrc(int row, int col) {
    prow_ = row;
    pcol_ = col;
  }

 private:
  PrinterPort& port();
  void Track(std::string_view text);
  std::unique_ptr<PrinterPort> port_;
  Sink sink_;
  bool on_ = false;
  int prow_ = 0, pcol_ = 0;
};

}  // namespace velt
